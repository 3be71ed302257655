/*
 * Checks the world map end to end: path data turned into rings, an SVG document into country
 * shapes, and the built-in map searched by code or name and by point. Two frames are in play:
 * shapes hold points in map units up to kMapWidth by kMapHeight, while point lookups take
 * fractions of the map from 0 to 1. The first tests feed small literal inputs, the later ones read
 * the shared WORLD_MAP and find_country, so a change to the map resource can move their results.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "services/plot/map/svg_parser.hpp"

using namespace korv::plot::map;

namespace {

// Normalised map point of a longitude and latitude in the map's frame.
MapPoint at(double lon, double lat) {
  // Latitude is subtracted from the top edge because y grows downwards. Paris at 2.35, 48.85 gives
  // x = 171.460266 / 359.596545, about 0.477, and y = 34.750842 / 142.109315, about 0.245.
  return {static_cast<float>((lon + 169.110266) / 359.596545),
          static_cast<float>((83.600842 - lat) / 142.109315)};
}

using Ring = std::vector<std::pair<float, float>>;
// Copies the points into pairs, whose == EXPECT_EQ can use through the nested vectors. The
// comparison is exact, with no float tolerance.
std::vector<Ring> rings(const std::vector<Polygon>& polys) {
  std::vector<Ring> out;
  for (const Polygon& p : polys) {
    Ring r;
    for (const MapPoint& q : p) r.emplace_back(q.x, q.y);
    out.push_back(r);
  }
  return out;
}

TEST(WorldMap, PathDataRings) {
  struct Case {
    const char* name;
    const char* d;
    std::vector<Ring> want;
  };
  // Each pair of numbers is a step from the current point, after capital letters too: "M 2,2 L
  // 1,0" reaches 3,2. In the first case z returns to 1,1, so "m 5,5" starts the next ring at 6,6.
  // "0.5.5 1-2" reads as the steps 0.5,0.5 and 1,-2.
  const std::vector<Case> cases = {
      {"second ring starts from the first ring's start", "m 1,1 2,0 0,2 z m 5,5 1,0 0,1 z",
       {{{1, 1}, {3, 1}, {3, 3}}, {{6, 6}, {7, 6}, {7, 7}}}},
      {"two points make no ring", "m 0,0 1,0 z", {}},
      {"exponent and bare fraction", "m 10e-4,-.5 1,0 0,1 z", {{{0.001f, -0.5f}, {1.001f, -0.5f}, {1.001f, 0.5f}}}},
      {"second dot and minus split numbers", "m 0,0 0.5.5 1-2 z", {{{0, 0}, {0.5f, 0.5f}, {1.5f, -1.5f}}}},
      {"absolute move and line letters", "M 2,2 L 1,0 l 0,1 Z", {{{2, 2}, {3, 2}, {3, 3}}}},
      {"unknown letters and plus skipped", "m 0,0 H 1,0 C +0,1 z", {{{0, 0}, {1, 0}, {1, 1}}}},
      {"lone minus and trailing e make no number", "m 0,0 - 1,0 1e 0,1 z", {{{0, 0}, {1, 0}, {1, 1}}}},
      {"unclosed ring closes at the end", "m 0,0 1,0 0,1", {{{0, 0}, {1, 0}, {1, 1}}}},
      {"odd number is skipped", "m 0,0 1,0 0,1 7 z", {{{0, 0}, {1, 0}, {1, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rings(path_polygons(c.d)), c.want);
  }
}

TEST(WorldMap, ParserSkipsBadElements) {
  // Only AA and EE survive: a dashed or lower-case id, a ring of two points and an absent d each
  // drop their element, whereas an absent title just leaves the name empty.
  const char* doc =
      "<?xml version=\"1.0\"?>\n<svg>\n"
      "<path\nd=\"m 1,1 2,0 0,2 z\"\ntitle=\"Alpha\"\nid=\"AA\" />\n"
      "<path\nd=\"m 1,1 2,0 0,2 z\"\ntitle=\"Dash\"\nid=\"UM-JQ\" />\n"
      "<path\nd=\"m 1,1 2,0 0,2 z\"\ntitle=\"Lower\"\nid=\"bb\" />\n"
      "<path\nd=\"m 0,0 1,0 z\"\ntitle=\"Tiny\"\nid=\"CC\" />\n"
      "<path\ntitle=\"No outline\"\nid=\"DD\" />\n"
      "<path\nd=\"m 1,1 2,0 0,2 z\"\nid=\"EE\" />\n"
      "<path d=\"m 1,1 2,0 0,2 z\" id=\"FF\"";  // no closing "/>": the scan ends
  const std::vector<CountryShape> m = parse_world_map(doc);
  // Stops the test here on a wrong count, since the lines below index m[0] and m[1].
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].code, "AA");
  EXPECT_EQ(m[0].name, "Alpha");
  EXPECT_EQ(m[1].code, "EE");
  EXPECT_EQ(m[1].name, "");
  EXPECT_EQ(svg_attribute_value("d=\"x\" id=\"AB\"", "id"), std::optional<std::string_view>("AB"));
  EXPECT_EQ(svg_attribute_value("id=\"AB", "id"), std::nullopt);
}

TEST(WorldMap, GeneratedResource) {
  const std::vector<CountryShape>& m = WORLD_MAP();
  // 250 codes; BV, GO, JU and TK have no outline in the source data, so their
  // empty paths are skipped by the parser.
  ASSERT_EQ(m.size(), 246u);
  for (const char* c : {"BV", "GO", "JU", "TK"}) EXPECT_EQ(find_country(c), nullptr) << c;
  EXPECT_EQ(m.front().code, "AD");
  EXPECT_EQ(m.front().name, "Andorra");
  EXPECT_EQ(m.back().code, "ZW");
  std::set<std::string> codes;
  for (const CountryShape& c : m) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.code.size(), 2u);
    // insert reports false for a code already in the set, so a duplicate country fails here.
    EXPECT_TRUE(codes.insert(c.code).second);
    ASSERT_FALSE(c.polygons.empty());
    for (const Polygon& p : c.polygons) {
      EXPECT_GE(p.size(), 3u);
      for (const MapPoint& q : p) {
        EXPECT_GE(q.x, -0.01f);
        // These points are in map units, not fractions; 0.01 is the slack allowed at the edges.
        EXPECT_LE(q.x, kMapWidth + 0.01f);
        EXPECT_GE(q.y, -0.01f);
        EXPECT_LE(q.y, kMapHeight + 0.01f);
      }
    }
  }
  for (const char* c : {"FR", "US", "RU", "GF", "RE", "SJ", "XK", "CX", "CC", "GI", "TV"})
    EXPECT_TRUE(codes.count(c)) << c;
}

TEST(WorldMap, FindCountry) {
  struct Case {
    const char* query;
    const char* want;  // nullptr: nothing
  };
  // Case is ignored for ASCII letters only: a small c matches in "côte d'ivoire", but a capital Ô
  // finds nothing. Spaces count exactly, so the names with double spaces need both of them.
  const std::vector<Case> cases = {
      {"fr", "FR"}, {"FR", "FR"}, {"france", "FR"}, {"us", "US"}, {"United States", "US"},
      {"USA", "US"}, {"fra", "FR"}, {"XKK", "XK"}, {"FRX", nullptr}, {"", nullptr}, {"Saint Martin", "MF"}, {"c\xc3\xb4te d'ivoire", "CI"},
      {"C\xc3\x94TE D'IVOIRE", nullptr}, {"Bonaire,  Saint Eustachius and Saba", "BQ"},
      {"Bonaire, Saint Eustachius and Saba", nullptr}, {"cocos  (keeling)  islands", "CC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const CountryShape* got = find_country(c.query);
    if (!c.want) {
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->code, c.want);
    }
  }
  // Compares addresses: both queries must lead to the same stored shape, not to equal copies.
  EXPECT_EQ(find_country("us"), find_country("United States"));
}

TEST(WorldMap, LabelAtPoint) {
  const MapPoint paris = at(2.35, 48.85), sea = at(-30, 30), lyon = at(4.84, 45.76);
  const MapPoint yamoussoukro = at(-5.27, 6.82);
  struct Case {
    const char* name;
    MapPoint p;
    std::vector<std::string> labels;
    // Positions in labels that take part; the result is one of these positions too.
    std::vector<std::size_t> indices;
    std::optional<std::size_t> want;
  };
  // With one label, indices {5, 0} pass over 5 and still answer 0. When two labels name the same
  // country, {0, 1} answers 1.
  const std::vector<Case> cases = {
      {"France by code", paris, {"FR"}, {0}, 0},
      {"the sea", sea, {"FR"}, {0}, std::nullopt},
      {"by name, later label wins", lyon, {"france", "FRANCE"}, {0, 1}, 1},
      {"only listed indices take part", lyon, {"france", "FRANCE"}, {0}, 0},
      {"index past the labels ignored", paris, {"FR"}, {5, 0}, 0},
      {"no indices", paris, {"FR"}, {}, std::nullopt},
      {"other country labelled", paris, {"DE"}, {0}, std::nullopt},
      {"Unicode capitals match the name", yamoussoukro, {"C\xc3\x94TE D'IVOIRE"}, {0}, 0},
      {"three-letter code", paris, {"DEU", "fra"}, {0, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(country_label_at_point(c.p.x, c.p.y, c.labels, c.indices), c.want);
  }
}

TEST(WorldMap, AnchorAndNormalise) {
  const CountryShape* fr = find_country("FR");
  ASSERT_NE(fr, nullptr);
  // The anchor lies on the mainland, not pulled towards the overseas departments.
  const MapPoint a = country_label_anchor(*fr);
  // The anchor comes in map units, so it is divided down to the fractions the point lookup
  // expects.
  const MapPoint na{a.x / kMapWidth, a.y / kMapHeight};
  EXPECT_EQ(country_label_at_point(na.x, na.y, std::vector<std::string>{"FR"}, std::vector<std::size_t>{0}),
            std::optional<std::size_t>(0));
  // A shape without polygons must still give an anchor, with x at 0.
  EXPECT_EQ(country_label_anchor(CountryShape{"ZZ", "", {}}).x, 0.0f);
  const std::vector<Polygon> in = {{{kMapWidth, kMapHeight}, {0, 0}, {kMapWidth / 2, 0}}};
  const std::vector<Polygon> out = normalise_country_polygons(in);
  EXPECT_EQ(out[0][0].x, 1.0f);
  EXPECT_EQ(out[0][0].y, 1.0f);
  // The input keeps its map units: normalising returns new polygons.
  EXPECT_EQ(in[0][0].x, kMapWidth);
}

TEST(WorldMap, UnicodeUpper) {
  struct Case {
    const char* in;
    const char* want;
  };
  // The result can differ in length from the input: ß becomes SS and the two-byte dotless i
  // becomes a one-byte I. Bytes that are not UTF-8 pass through unchanged. The literal after \x9f
  // is split because a hex escape would otherwise take in the following e.
  const std::vector<Case> cases = {
      {"abc-XYZ", "ABC-XYZ"}, {"c\xc3\xb4te", "C\xc3\x94TE"}, {"stra\xc3\x9f" "e", "STRASSE"},
      {"\xc3\xbf", "\xc5\xb8"}, {"\xc4\xb1", "I"}, {"\xcf\x82", "\xce\xa3"}, {"\xd0\xbc\xd0\xb8\xd1\x80", "\xd0\x9c\xd0\x98\xd0\xa0"},
      {"\xff\xfe", "\xff\xfe"}, {"\xe2\x82\xac", "\xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(unicode_upper(c.in), c.want);
  }
}

}  // namespace
