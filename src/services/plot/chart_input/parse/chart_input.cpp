// parse_chart_input: the payload object is read member by member. "title" is
// read at once; data and option values are handed to their record builders
// as they come, long arrays straight from the cursor. Kind failures of the
// records are only reported once the closing brace is reached, data before
// options, each the first in document order, exactly as if the members had
// been buffered and the two records read afterwards; syntax failures and the
// title's own failures stop the reading where they occur.
#include "services/plot/chart_input/parse/chart_input.hpp"
#include "services/plot/chart_input/parse/page_size.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/alloc/shortage.hpp"
#include "platform/diag.hpp"
#include "platform/text/numtext.hpp"
#include "services/plot/chart_input/parse/record_builders.hpp"
#include "services/registry/build_facts.hpp"
#include "services/registry/call_audit.hpp"
#include "services/plot/html/hover/background.hpp"
#include "services/plot/statistical/common/ink.hpp"
#include "services/plot/utils/finish.hpp"

namespace korv::plot {
namespace {

// Under the call door's audit the line waits until the call has returned,
// which then says what it returned.
void report_failure(std::string_view error, audit::CallAudit* noted, std::size_t out_of_memory_at = 0) {
  if (out_of_memory_at) {
    // Under a call door the call fails: drawn from defaults it would pass
    // for the chart asked.
    char why[96];
    std::snprintf(why, sizeof why, "memory ran out while the chart input (%zu bytes) was read", out_of_memory_at);
    if (alloc::note_shortage({}, why)) return;
  }
  std::string line;
  line.reserve(96 + error.size());
  if (out_of_memory_at) {
    // The text may be sound: it is the room to read it that ran out.
    line += "korvanth: memory ran out while the chart input (";
    text::append_uint(line, out_of_memory_at);
    line += " bytes) was read, using defaults";
  } else {
    line += "korvanth: failed to parse chart input JSON (";
    line += error;
    line += "), using defaults";
  }
  if (noted) {
    noted->parse_failed = true;
    noted->parse_line = std::move(line);
    return;
  }
  line += '\n';
  diag::write_line(line);
}

// A kind failure of a record, kept until the closing brace with the key its
// value came under: the line names that key (the earlier build's does not).
struct MemberFailure {
  json::Error error;
  std::string key;
};

json::Error under_key(const json::Cursor& c, MemberFailure& f) {
  c.locate(f.error);
  std::string m;
  m.reserve(f.key.size() + f.error.message().size() + 4);
  m.append("'").append(f.key).append("': ").append(f.error.message());
  return f.error.has_position() ? json::Error(std::move(m), f.error.position()) : json::Error(std::move(m));
}

// Hands one value to a record builder: a data failure of the record is kept
// for later (the first one wins), a syntax failure goes on at once.
template <class Builder, class Key>
void take_member(Builder& b, std::uint8_t id, std::string_view key, json::Cursor& c,
                 std::optional<MemberFailure>& failure, Key key_of) {
  if (failure) {
    c.skip_value();
    return;
  }
  if (b.seen(id)) {
    failure.emplace(MemberFailure{json::duplicate_field(key_of(id)), {}});
    c.skip_value();
    return;
  }
  try {
    b.take_from_cursor(id, c);
  } catch (json::Error& e) {
    if (e.has_position()) throw;
    failure.emplace(MemberFailure{std::move(e), std::string(key)});
  }
}

// `noted`, when given, notes the keys no record knows and the data fields given.
void read_all(std::string_view text, All& all, audit::CallAudit* noted, std::span<const json::NonFiniteWord> words = {}) {
  json::Cursor c(text);
  if (!c.begin_object()) c.invalid_here("struct All");

  detail::DataBuilder data(words);
  detail::OptionsBuilder options(words);
  std::optional<MemberFailure> data_failure;
  std::optional<MemberFailure> options_failure;
  bool have_title = false;

  std::string scratch;
  bool first = true;
  while (c.next_member(first)) {
    const std::string_view key = c.read_key(scratch);
    if (key == "title") {
      if (have_title) {
        json::Error e = json::duplicate_field("title");
        throw c.locate(e);
      }
      try {
        c.read_string(all.title);
      } catch (json::Error& e) {
        // A title of the wrong kind is named as the records' keys are.
        if (e.message().starts_with("invalid type: ") && !build::is_earlier()) {
          MemberFailure f{std::move(e), "title"};
          throw under_key(c, f);
        }
        throw;
      }
      have_title = true;
      continue;
    }
    if (const std::uint8_t id = chart_data_field_id(key); id != CHART_DATA_NONE) {
      if (noted) {
        noted->data_fields |= std::uint64_t(1) << id;
        if (key != CHART_DATA_KEYS[id]) noted->data_alt_keys |= std::uint64_t(1) << id;
      }
      take_member(data, id, key, c, data_failure, [](std::uint8_t i) { return CHART_DATA_KEYS[i]; });
      continue;
    }
    if (const std::uint8_t id = chart_option_field_id(key); id != CHART_OPTION_NONE) {
      static_assert(CHART_OPTION_COUNT <= 256, "the audit notes option fields in 256 bits");
      if (noted) noted->option_fields[id / 64] |= std::uint64_t(1) << (id % 64);
      // Options are not reported once the data has failed.
      if (data_failure) {
        c.skip_value();
        continue;
      }
      take_member(options, id, key, c, options_failure, [](std::uint8_t i) { return CHART_OPTION_KEYS[i]; });
      continue;
    }
    if (noted) noted->unknown.add(key);
    c.skip_value();  // unknown keys are dropped, but their syntax counts
  }

  // At the closing brace: the records' failures, data first.
  // A duplicate field names its key already.
  for (std::optional<MemberFailure>* f : {&data_failure, &options_failure})
    if (*f) throw (*f)->key.empty() || build::is_earlier() ? c.locate((*f)->error) : under_key(c, **f);
  c.end_object();
  c.finish();

  all.data = std::move(data.record());
  all.options = std::move(options.record());
}

}  // namespace

All parse_chart_input(std::string_view payload) {
  // The payload of the call door is noted once, at its first reading.
  audit::CallAudit* noted = audit::for_payload(payload);
  if (noted && (noted->chart_read || noted->parse_failed)) noted = nullptr;
  // A payload of the call's own, or one read outside any call, says its
  // page size; a second reading of the call's payload does not.
  const bool own_reading = noted != nullptr || !audit::chart_audit();
  html::plan_page_background(std::nullopt);
  plan_ink_theme(ThemeEffect::None);
  try {
    All all;
    try {
      // Valid JSON has no bare NaN or Infinity outside its strings, so the
      // pre-pass would change nothing: read the payload as it is first.
      read_all(payload, all, noted);
    } catch (const json::Error&) {
      // Data lists take the replaced words back as missing numbers.
      std::string sanitized;
      std::vector<json::NonFiniteWord> words;
      if (!json::sanitize_json_numbers_if_needed(payload, sanitized, words)) throw;
      all = All{};
      if (noted) {
        noted->unknown.clear();
        noted->data_fields = noted->data_alt_keys = 0;
        noted->option_fields = {};
      }
      read_all(sanitized, all, noted, words);
    }
    fit_page_size(all.options, own_reading);
    if (noted) {
      noted->chart_read = true;
      noted->labels_len = all.data.labels ? all.data.labels->size() : 0;
      noted->values_len = all.data.values ? all.data.values->size() : 0;
      noted->series_len = all.data.series ? all.data.series->size() : 0;
      noted->series_names_len = all.options.series_names ? all.options.series_names->size() : 0;
      if (all.options.variant) noted->variant_word.add(*all.options.variant);
    }
    // The page's head can take the background before the SVG is written.
    const std::optional<std::string> bg = choose_background(all.options);
    html::plan_page_background(bg ? std::optional<std::string_view>(*bg) : std::nullopt);
    // Texts on marks read against the marks as the theme will show them.
    if (all.options.theme) plan_ink_theme(theme_effect_id(*all.options.theme));
    return all;
  } catch (const json::Error& e) {
    report_failure(e.text(), noted);
  } catch (const std::bad_alloc&) {
    report_failure({}, noted, std::max<std::size_t>(payload.size(), 1));
  } catch (const std::length_error&) {
    report_failure({}, noted, std::max<std::size_t>(payload.size(), 1));
  } catch (const std::exception& e) {
    report_failure(e.what(), noted);
  }
  return All{};
}

}  // namespace korv::plot
