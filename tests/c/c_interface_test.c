/* A plain C program over the whole C interface: every export, on the worked
   examples. Exits non-zero when a check fails. */
#define _GNU_SOURCE
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include "korvanth/korvanth.h"

/* Counts failures over the whole run; main turns it into the exit status. */
static int failures = 0;

/* The do-while makes the macro one statement, so it can be the body of an unbraced for. A failed
   check does not stop the test, so later lines run with whatever the failed call returned. */
#define CHECK(cond)                                                    \
  do {                                                                 \
    if (!(cond)) {                                                     \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                      \
    }                                                                  \
  } while (0)

/* A NULL haystack contains nothing, so a positive check on a failed call fails instead of
   crashing. A negated check would pass on NULL and needs its own test of the pointer. */
static int contains(const char* hay, const char* needle) { return hay && strstr(hay, needle) != NULL; }

/* Returns the file as a string the caller frees, or NULL when it cannot be opened. The end mark
   goes after the bytes really read, so a short read still gives a proper string. */
static char* read_all(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fseek(f, 0, SEEK_SET);
  char* s = malloc((size_t)n + 1);
  size_t got = fread(s, 1, (size_t)n, f);
  s[got] = '\0';
  fclose(f);
  return s;
}

/* A full state document, with hover_data as a list and several settings beside the data. It goes
   to both the store and the HTML export. */
static const char* STATE =
    "{\"labels\":[\"a\",\"b\"],\"values\":[1,2.5],\"title\":\"t\",\"hover_data\":[{\"k\":\"x\"}],"
    "\"tooltip_bg_color\":[0,0,0,255],\"tooltip_text_color\":[255,255,255,255],\"orientation\":true,"
    "\"sort_mode\":1,\"current_chart_kind\":2,\"is_3d_mode\":false,\"zoom\":1.5,\"filter_threshold\":0,"
    "\"visible_elements\":[true,true],\"limit_value\":0,\"images_base64\":[]}";

static void strings_and_stores(void) {
  /* The free functions must accept NULL and do nothing. */
  korv_free_html(NULL);
  korv_string_free_html(NULL);
  korv_fast_chart_free(NULL);

  void* store = korv_state_storage_create();
  CHECK(korv_state_storage_load(store, "k") == NULL);
  CHECK(korv_state_storage_save(store, "k", STATE));
  /* A document without values is refused, and the load below shows that the state saved earlier
     under the same key is still there. */
  CHECK(!korv_state_storage_save(store, "k", "{\"labels\":[]}"));
  CHECK(!korv_state_storage_save(NULL, "k", STATE));
  char* s = korv_state_storage_load(store, "k");
  /* Only labels, values and hover data come back. The hover list turns into an object keyed by
     position, so its first entry stands under "0"; title, zoom and the other settings are dropped. */
  CHECK(s && strcmp(s, "{\"labels\":[\"a\",\"b\"],\"values\":[1,2.5],\"hover_data\":{\"0\":{\"k\":\"x\"}}}") == 0);
  korv_free_html(s);
  /* A loaded string may go to either free function, so the second load is released through the
     other one. */
  s = korv_state_storage_load(store, "k");
  korv_string_free_html(s);
  korv_state_storage_free(store);
  korv_state_storage_free(NULL);
  /* The freed handle is passed on purpose: save must return false, load NULL, and a second free
     must do no harm. */
  CHECK(!korv_state_storage_save(store, "k", STATE));
  CHECK(korv_state_storage_load(store, "k") == NULL);
  korv_state_storage_free(store);
}

static void export_page(void) {
  void* h = korv_html_export_create_light(800, 600);
  char* page = korv_html_export_build(h);
  /* 77 is the length of the expected opening up to and including the style tag, so the style text
     itself is not compared. */
  CHECK(page && strncmp(page, "<!DOCTYPE html><html><head><meta charset=UTF-8><title>Korvanth</title><style>", 77) == 0);
  CHECK(contains(page, "window.__KORVANTH_STATE__={}</script>"));
  /* Both builders must give the same text for the same handle. */
  char* again = korv_html_export_build_fast(h);
  CHECK(again && page && strcmp(again, page) == 0);
  korv_free_html(again);
  korv_free_html(page);
  korv_html_export_free(h);

  /* The title holds a byte that is not valid UTF-8, and the page must show U+FFFD (EF BF BD) in
     its place. The literal is split because B is a hex digit and would otherwise join the escape. */
  h = korv_html_export_create(640, 480, "A\xff" "B", 2);
  const char* labels[] = {"x", NULL, "z"};
  const double values[] = {1, 2, 3};
  korv_html_export_set_data(h, labels, values, 3);
  CHECK(korv_html_export_set_state_json(h, STATE));
  /* Valid JSON is not enough: the state must be an object, so a list is refused. */
  CHECK(!korv_html_export_set_state_json(h, "[1,2]"));
  korv_html_export_set_svg(h, "<svg><rect data-index=\"0\" width=\"9\" height=\"9\"/></svg>");
  page = korv_html_export_build(h);
  CHECK(contains(page, "<title>A\xef\xbf\xbd" "B</title>"));
  CHECK(contains(page, "<rect data-index=\"0\""));
  korv_free_html(page);
  korv_html_export_set_title(h, "saved");

  /* mkdtemp writes the real name over the X's, so this must be a writable array and not a pointer
     to a literal. */
  char dir[] = "/tmp/korv_c_test_XXXXXX";
  CHECK(mkdtemp(dir) != NULL);
  char path[256], css_path[256], js_path[256];
  snprintf(path, sizeof path, "%s/page.html", dir);
  snprintf(css_path, sizeof css_path, "%s/s.css", dir);
  snprintf(js_path, sizeof js_path, "%s/s.js", dir);
  char missing[300];
  snprintf(missing, sizeof missing, "%s/none/page.html", dir);
  CHECK(!korv_html_export_save(h, missing));
  /* The failed save must leave no style file in dir; the one read below therefore comes from the
     save that succeeded. */
  CHECK(access(css_path, F_OK) != 0);
  CHECK(korv_html_export_save(h, path));
  char* written = read_all(path);
  char* css = read_all(css_path);
  char* js = read_all(js_path);
  page = korv_html_export_build(h);
  CHECK(written && page && strcmp(written, page) == 0);
  /* The style and script files hold the same text as the page itself. The length test matters
     because strstr finds an empty string in any text, so an empty file would pass. */
  CHECK(css && strlen(css) > 100 && contains(written, css));
  CHECK(js && strlen(js) > 100 && contains(written, js));
  free(written), free(css), free(js);
  korv_free_html(page);
  /* rmdir removes only an empty directory, so the files go first. */
  unlink(path), unlink(css_path), unlink(js_path), rmdir(dir);
  korv_html_export_free(h);
  korv_html_export_free(NULL);

  h = korv_html_export_create_dark(1, 1);
  CHECK(h != NULL);
  korv_html_export_free(h);
  /* A freed handle answers as NULL does, on every call. */
  CHECK(korv_html_export_build(h) == NULL);
  CHECK(!korv_html_export_set_state_json(h, STATE));
  korv_html_export_set_title(h, "gone");
  /* A save through the freed handle must fail and also create no file, which the next check
     confirms. */
  CHECK(!korv_html_export_save(h, "/tmp/korv_c_test_freed.html"));
  CHECK(access("/tmp/korv_c_test_freed.html", F_OK) != 0);
  korv_html_export_free(h);
  CHECK(korv_html_export_create(1, 1, NULL, 0) == NULL);
}

static void fast_outputs(void) {
  const char* labels[] = {"a", "b", "c"};
  const double values[] = {1, 3, 2};
  /* With a count of 0 the arrays are ignored: the chart still has its grid and a scale from 0.0 to
     1.0, but no marks. */
  char* svg = korv_create_fast_chart(1, "T", labels, values, 0);
  /* The coordinates are matched as exact text. Even steps of 148 from 820 would put the fifth line
     at 228, but the expected output is 227. */
  static const char* grid[] = {"y1=\"820\"", "y1=\"672\"", "y1=\"524\"", "y1=\"376\"", "y1=\"227\"", "y1=\"80\""};
  for (int i = 0; i < 6; ++i) CHECK(contains(svg, grid[i]));
  CHECK(contains(svg, ">0.0</text>") && contains(svg, ">1.0</text>"));
  CHECK(!contains(svg, "interactive-"));
  korv_fast_chart_free(svg);
  CHECK(korv_create_fast_chart(1, NULL, labels, values, 3) == NULL);
  /* Marks and labels without any group loaded; no chart for a kind that
     draws none. */
  svg = korv_create_fast_chart(2, "T", labels, values, 3);
  int marks = 0;
  /* Moving p one past each match lets strstr find the next one; the test of p also covers a NULL
     chart. */
  for (const char* p = svg; p && (p = strstr(p, "class=\"interactive-bar\"")) != NULL; ++p) ++marks;
  CHECK(marks == 3);
  CHECK(contains(svg, "class=\"label cat\" text-anchor=\"middle\">b</text>"));
  korv_fast_chart_free(svg);
  CHECK(korv_create_fast_chart(60, "T", labels, values, 3) == NULL);
  CHECK(korv_create_fast_chart(20, "T", labels, values, 3) == NULL);
  const double odd[] = {NAN, INFINITY, -1e308, 5};
  const char* four[] = {"a", "b", "c", "d"};
  svg = korv_create_fast_chart(1, "T", four, odd, 4);
  /* The grid runs from the finite values' low end through 0. */
  CHECK(contains(svg, ">-1e308</text>") && !contains(svg, "inf") && !contains(svg, "NaN"));
  korv_fast_chart_free(svg);

  void* fx = korv_fast_export_create(800, 600, "page");
  char* html = korv_fast_build_html(fx, labels, values, 2);
  /* Bars stand on y 550 and the largest value fills 500. Value 1 of 3 gives 500 / 3, cut to 166,
     so its top is 550 - 166 = 384; value 3 gives 500 and top 50. */
  CHECK(contains(html, "<rect x=\"0\" y=\"384\" width=\"600\" height=\"166\" fill=\"#6464c8\"/>"));
  CHECK(contains(html, "<rect x=\"600\" y=\"50\" width=\"600\" height=\"500\" fill=\"#be91d7\"/>"));
  CHECK(contains(html, "window.__KORVANTH_STATE__={\"l\":[\"a\",\"b\"],\"v\":[1.00,3.00]}</script>"));
  korv_free_html(html);
  /* No values gives an empty string, which is still freed; NULL is the answer for a bad handle. */
  html = korv_fast_build_html(fx, labels, values, 0);
  CHECK(html && html[0] == '\0');
  korv_free_html(html);
  CHECK(korv_fast_build_html(NULL, labels, values, 1) == NULL);
  /* A handle of another kind is no fast export handle. */
  void* other = korv_state_storage_create();
  CHECK(korv_fast_build_html(other, labels, values, 2) == NULL);
  korv_state_storage_free(other);
  korv_fast_export_destroy(fx);
  korv_fast_export_destroy(NULL);
  CHECK(korv_fast_build_html(fx, labels, values, 2) == NULL);
  korv_fast_export_destroy(fx);
  /* Values below 0 hang from 0 on the band; heights are lengths. */
  void* signed_fx = korv_fast_export_create(800, 600, "page");
  const double mixed[] = {-5, 10};
  html = korv_fast_build_html(signed_fx, labels, mixed, 2);
  /* The pointer is tested first because a NULL page would satisfy the negated check. */
  CHECK(html && !contains(html, "height=\"-"));
  korv_free_html(html);
  korv_fast_export_destroy(signed_fx);
}

static void registry_and_viewer_state(void) {
  char* g = korv_get_current_chart_group();
  CHECK(g && strcmp(g, "default") == 0);
  korv_free_html(g);
  g = korv_get_current_plot_3d_group();
  CHECK(g && strcmp(g, "default") == 0);
  korv_free_html(g);
  int32_t n = 9;
  /* n starts at 9, so finding 0 proves the call wrote it. The current group is named "default"
     before any group of that name has a list. */
  CHECK(korv_get_chart_group_types("default", &n) == NULL && n == 0);
  /* The name already reported as current cannot be selected, since no such group is registered
     yet. */
  CHECK(!korv_set_current_chart_group("default"));
  CHECK(korv_list_chart_types() == 0);
  CHECK(korv_get_chart_orientation() == 1);
  CHECK(korv_get_chart_sort() == 0);
  CHECK(korv_get_current_chart_kind() == 1);
  CHECK(!korv_is_variant_selector_enabled());

  /* An empty name is refused, and so is 3 as the last argument where 1 is accepted. The count of
     one type below shows that neither refusal left an entry. */
  CHECK(korv_register_chart_type(5, "", 1) == 0);
  CHECK(korv_register_chart_type(5, "mine", 3) == 0);
  CHECK(korv_register_chart_type(5, "mine", 1));
  CHECK(korv_get_chart_type(5) && !korv_get_chart_type(6));
  CHECK(korv_list_chart_types() == 1);
  /* A group keeps its keys as given, in order and with duplicates, and may name a key such as 9
     that has no registered type. */
  const uint8_t keys[] = {5, 5, 9};
  CHECK(korv_register_chart_group("g", keys, 3));
  CHECK(!korv_register_chart_group("g", keys, 0));
  uint8_t* got = korv_get_chart_group_types("g", &n);
  CHECK(got && n == 3 && got[0] == 5 && got[1] == 5 && got[2] == 9);
  char** names = korv_list_chart_groups(&n);
  CHECK(names && n == 1 && strcmp(names[0], "g") == 0);
  CHECK(korv_list_chart_groups(NULL) == NULL);
  /* Group names are matched by case, so "G" does not select "g". */
  CHECK(korv_set_current_chart_group("g") && !korv_set_current_chart_group("G"));
  g = korv_get_current_chart_group();
  CHECK(g && strcmp(g, "g") == 0);
  korv_free_html(g);

  /* Registering a 3D type reports 0 and adds none, yet a 3D group may still list key 23. */
  CHECK(korv_register_plot_3d_type() == 0);
  CHECK(korv_list_plot_3d_types() == 0 && !korv_get_plot_3d_type(23));
  const uint8_t keys3[] = {23};
  CHECK(korv_register_plot_3d_group("globe", keys3, 1));
  got = korv_get_plot_3d_group_types("globe", &n);
  CHECK(got && n == 1 && got[0] == 23);
  names = korv_list_plot_3d_groups(&n);
  CHECK(names && n == 1 && strcmp(names[0], "globe") == 0);
  CHECK(korv_set_current_plot_3d_group("globe") && !korv_set_current_plot_3d_group("Globe"));

  /* Out-of-range sort values are clamped: 7 becomes 2 and -3 becomes 0. */
  korv_set_chart_sort(7);
  CHECK(korv_get_chart_sort() == 2);
  korv_set_chart_sort(-3);
  CHECK(korv_get_chart_sort() == 0);
  /* Orientation is not clamped as sort is: 200 reads back unchanged. */
  korv_set_chart_orientation(200);
  CHECK(korv_get_chart_orientation() == 200);
  /* Only the low eight bits of the kind remain: 258 - 256 = 2. */
  korv_set_current_chart_kind(258);
  CHECK(korv_get_current_chart_kind() == 2);
  korv_enable_variant_selector(true);
  CHECK(korv_is_variant_selector_enabled());
  CHECK(korv_add_chart_variant(3, "a") && korv_add_chart_variant(3, "b"));
  CHECK(!korv_add_chart_variant(3, NULL));
}

/* Since the data calls return false here whatever their input, the current chart kind they leave
   behind is what shows that a group was prepared. */
static void show_functions(void) {
  /* Run with no display: each call prepares its group, finds no window and
     returns false; korv_show_chart and korv_show_with_variants open none. */
  const char* labels[] = {"a", "b", "c"};
  const double values[] = {1, 3, 2};
  /* The calls receive this array without a count; its last entry has the highest 32-bit index and
     NULL strings. */
  const ViewerHoverItem items[] = {{0, "k", "v"}, {0xFFFFFFFFu, NULL, NULL}};
  CHECK(korv_show_chart());
  CHECK(korv_show_with_variants(false, 42));
  CHECK(korv_get_current_chart_kind() == 42 && !korv_is_variant_selector_enabled());
  CHECK(!korv_show_chart_data(NULL, values, 3, "t", NULL, items));
  CHECK(!korv_show_chart_data(labels, values, 3, "t", NULL, items));
  CHECK(korv_get_current_chart_kind() == 0); /* the first type of "default" */
  int32_t n = 0;
  /* This lookup gave NULL in the registry test; the show calls above have since loaded the group. */
  uint8_t* keys = korv_get_chart_group_types("default", &n);
  CHECK(keys && n == 3 && keys[0] == 0 && keys[1] == 1 && keys[2] == 2);
  CHECK(!korv_show_chart_data_full(labels, values, 3, "t", "map", items, 1, 2, 3, 4, 5, 6, 7, 8));
  CHECK(korv_get_current_chart_kind() == 20);
  CHECK(!korv_show_chart_data_json(labels, values, 3, "t", "seaborn", "[{\"index\":1,\"a\":\"x\"}]"));
  CHECK(korv_get_current_chart_kind() == 40);
  CHECK(!korv_show_chart_value("[1]"));
  CHECK(!korv_show_chart_value("{\"group\":\"statistical\",\"labels\":[\"a\"],\"values\":[1]}"));
  CHECK(korv_get_current_chart_kind() == 60);

  /* With the default group loaded the fast chart has marks. */
  char* svg = korv_create_fast_chart(2, "bars", labels, values, 3);
  int bars = 0;
  for (const char* p = svg; (p = strstr(p, "class=\"interactive-bar\"")) != NULL; ++p) ++bars;
  CHECK(bars == 3);
  /* A chart string may also be released with korv_free_html. */
  korv_free_html(svg);
}

/* What korv_show_chart_value writes to stderr for a document, and its result. */
static char* show_value_said(const char* document, int* result) {
  char path[] = "/tmp/korv_c_show_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return NULL;
  /* Text still buffered must reach the real stderr before descriptor 2 is pointed at the file. */
  fflush(stderr);
  /* The duplicate keeps the real stderr open; without it descriptor 2 could not be restored after
     the call. */
  int saved = dup(2);
  dup2(fd, 2);
  *result = korv_show_chart_value(document);
  /* Flushed before the switch back, or buffered output of the call would miss the file. */
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(fd);
  /* Opening the file anew by its path reads from the start, whatever the offset of the closed
     descriptor was. */
  char* said = read_all(path);
  unlink(path);
  return said;
}

static void show_value_without_a_window(void) {
  /* No display: false, and the reason. */
  int shown = 1;
  /* shown starts as 1, so if the helper fails before making the call the check below fails too.
     The returned text is freed here. */
  char* said = show_value_said("{\"labels\":[\"a\"],\"values\":[1]}", &shown);
  CHECK(!shown && contains(said, "the viewer window needs a display"));
  free(said);
  /* A document past what the process may still map: refused by name before
     any window is tried. */
  struct rlimit saved;
  /* An unlimited hard limit is required because the lowered limit below names the same hard value;
     where it is finite, this part is skipped. */
  if (getrlimit(RLIMIT_AS, &saved) != 0 || saved.rlim_max != RLIM_INFINITY) return;
  unsigned long pages = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  /* The first field of statm is the process's total mapped size in pages. 0 stands for a failed
     read and skips the rest. */
  if (!statm || fscanf(statm, "%lu", &pages) != 1) pages = 0;
  if (statm) fclose(statm);
  if (pages == 0) return;
  const size_t n = 300000;
  /* Each value takes at most three digits and a comma, so 8 bytes apiece plus 32 leaves ample room
     for the brackets and the end mark. */
  char* doc = malloc(n * 8 + 32);
  size_t at = (size_t)sprintf(doc, "{\"values\":[");
  for (size_t i = 0; i < n; ++i) at += (size_t)sprintf(doc + at, i ? ",%zu" : "%zu", i % 1000);
  strcpy(doc + at, "]}");
  /* Allows 1 GiB beyond what is mapped now: 5000 pages of 4096 bytes would give 20480000 +
     1073741824 = 1094221824. Only the soft limit drops, so it can be raised again. */
  struct rlimit tight = {(rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + ((rlim_t)1 << 30), RLIM_INFINITY};
  CHECK(setrlimit(RLIMIT_AS, &tight) == 0);
  said = show_value_said(doc, &shown);
  /* Restored before the checks, so that nothing after the call runs under the tight limit. */
  CHECK(setrlimit(RLIMIT_AS, &saved) == 0);
  CHECK(!shown && contains(said, "korvanth viewer: the window of 300000 values and 0 hover rows needs about "));
  CHECK(!contains(said, "needs a display"));
  free(said);
  free(doc);
}

/* The order matters, because registered groups and the current kind outlive each function: the
   registry test expects an empty registry at its start, and show_functions loads groups. */
int main(void) {
  strings_and_stores();
  export_page();
  fast_outputs();
  registry_and_viewer_state();
  show_functions();
  show_value_without_a_window();
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  else puts("all C interface checks passed");
  /* The count itself is not returned, since an exit status keeps only eight bits and 256 failures
     would read as 0. */
  return failures ? 1 : 0;
}
