// Writes the embedded world map: an SVG document of one path per country,
// outlines in map units of a 1009.6727 x 665.96301 plate carree frame whose
// left edge is longitude -169.110266 and top edge latitude 83.600842, rings
// written with relative m/z commands only. Also writes the C++ source that
// compiles it into the library, and the licence notice beside it.
//
// Usage: node gen_world_map.mjs <output dir>
// Reads only the installed npm packages (no network).
import { createRequire } from 'node:module';
import { mkdirSync, writeFileSync, readFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const here = dirname(fileURLToPath(import.meta.url));
const iso = require('i18n-iso-countries');
const atlas50 = require('world-atlas/countries-50m.json');
const atlas10 = require('world-atlas/countries-10m.json');

const W = 1009.6727, H = 665.96301;
const LON0 = -169.110266, LAT0 = 83.600842, LON1 = 190.486279, LAT1 = -58.508473;

// Codes in document order, with their English names.
const NAMES = [
  ['AD', 'Andorra'], ['AE', 'United Arab Emirates'], ['AF', 'Afghanistan'], ['AG', 'Antigua and Barbuda'],
  ['AI', 'Anguilla'], ['AL', 'Albania'], ['AM', 'Armenia'], ['AO', 'Angola'], ['AR', 'Argentina'],
  ['AS', 'American Samoa'], ['AT', 'Austria'], ['AU', 'Australia'], ['AW', 'Aruba'], ['AX', 'Aland Islands'],
  ['AZ', 'Azerbaijan'], ['BA', 'Bosnia and Herzegovina'], ['BB', 'Barbados'], ['BD', 'Bangladesh'],
  ['BE', 'Belgium'], ['BF', 'Burkina Faso'], ['BG', 'Bulgaria'], ['BH', 'Bahrain'], ['BI', 'Burundi'],
  ['BJ', 'Benin'], ['BL', 'Saint Barthelemy'], ['BN', 'Brunei'], ['BO', 'Bolivia'], ['BM', 'Bermuda'],
  ['BQ', 'Bonaire,  Saint Eustachius and Saba'], ['BR', 'Brazil'], ['BS', 'Bahamas'], ['BT', 'Bhutan'],
  ['BV', 'Bouvet Island'], ['BW', 'Botswana'], ['BY', 'Belarus'], ['BZ', 'Belize'], ['CA', 'Canada'],
  ['CC', 'Cocos  (Keeling)  Islands'], ['CD', 'Democratic Republic of Congo'], ['CF', 'Central African Republic'],
  ['CG', 'Republic of Congo'], ['CH', 'Switzerland'], ['CI', "C\u00f4te d'Ivoire"], ['CK', 'Cook Islands'],
  ['CL', 'Chile'], ['CM', 'Cameroon'], ['CN', 'China'], ['CO', 'Colombia'], ['CR', 'Costa Rica'], ['CU', 'Cuba'],
  ['CV', 'Cape Verde'], ['CW', 'Cura\u00e7ao'], ['CX', 'Christmas Island'], ['CY', 'Cyprus'],
  ['CZ', 'Czech Republic'], ['DE', 'Germany'], ['DJ', 'Djibouti'], ['DK', 'Denmark'], ['DM', 'Dominica'],
  ['DO', 'Dominican Republic'], ['DZ', 'Algeria'], ['EC', 'Ecuador'], ['EG', 'Egypt'], ['EE', 'Estonia'],
  ['EH', 'Western Sahara'], ['ER', 'Eritrea'], ['ES', 'Spain'], ['ET', 'Ethiopia'], ['FI', 'Finland'],
  ['FJ', 'Fiji'], ['FK', 'Falkland Islands'], ['FM', 'Micronesia'], ['FO', 'Faroe Islands'], ['FR', 'France'],
  ['GA', 'Gabon'], ['GB', 'United Kingdom'], ['GE', 'Georgia'], ['GD', 'Grenada'], ['GF', 'French Guiana'],
  ['GG', 'Guernsey'], ['GH', 'Ghana'], ['GI', 'Gibraltar'], ['GL', 'Greenland'], ['GM', 'Gambia'],
  ['GN', 'Guinea'], ['GO', 'Glorioso Islands'], ['GP', 'Guadeloupe'], ['GQ', 'Equatorial Guinea'],
  ['GR', 'Greece'], ['GS', 'South Georgia and the South Sandwich Islands'], ['GT', 'Guatemala'], ['GU', 'Guam'],
  ['GW', 'Guinea-Bissau'], ['GY', 'Guyana'], ['HK', 'Hong Kong'], ['HM', 'Heard Island and McDonald Islands'],
  ['HN', 'Honduras'], ['HR', 'Croatia'], ['HT', 'Haiti'], ['HU', 'Hungary'], ['ID', 'Indonesia'],
  ['IE', 'Ireland'], ['IL', 'Israel'], ['IM', 'Isle of Man'], ['IN', 'India'],
  ['IO', 'British Indian Ocean Territory'], ['IQ', 'Iraq'], ['IR', 'Iran'], ['IS', 'Iceland'], ['IT', 'Italy'],
  ['JE', 'Jersey'], ['JM', 'Jamaica'], ['JO', 'Jordan'], ['JP', 'Japan'], ['JU', 'Juan De Nova Island'],
  ['KE', 'Kenya'], ['KG', 'Kyrgyzstan'], ['KH', 'Cambodia'], ['KI', 'Kiribati'], ['KM', 'Comoros'],
  ['KN', 'Saint Kitts and Nevis'], ['KP', 'North Korea'], ['KR', 'South Korea'], ['XK', 'Kosovo'],
  ['KW', 'Kuwait'], ['KY', 'Cayman Islands'], ['KZ', 'Kazakhstan'], ['LA', 'Laos'], ['LB', 'Lebanon'],
  ['LC', 'Saint Lucia'], ['LI', 'Liechtenstein'], ['LK', 'Sri Lanka'], ['LR', 'Liberia'], ['LS', 'Lesotho'],
  ['LT', 'Lithuania'], ['LU', 'Luxembourg'], ['LV', 'Latvia'], ['LY', 'Libya'], ['MA', 'Morocco'],
  ['MC', 'Monaco'], ['MD', 'Moldova'], ['MG', 'Madagascar'], ['ME', 'Montenegro'], ['MF', 'Saint Martin'],
  ['MH', 'Marshall Islands'], ['MK', 'Macedonia'], ['ML', 'Mali'], ['MO', 'Macau'], ['MM', 'Myanmar'],
  ['MN', 'Mongolia'], ['MP', 'Northern Mariana Islands'], ['MQ', 'Martinique'], ['MR', 'Mauritania'],
  ['MS', 'Montserrat'], ['MT', 'Malta'], ['MU', 'Mauritius'], ['MV', 'Maldives'], ['MW', 'Malawi'],
  ['MX', 'Mexico'], ['MY', 'Malaysia'], ['MZ', 'Mozambique'], ['NA', 'Namibia'], ['NC', 'New Caledonia'],
  ['NE', 'Niger'], ['NF', 'Norfolk Island'], ['NG', 'Nigeria'], ['NI', 'Nicaragua'], ['NL', 'Netherlands'],
  ['NO', 'Norway'], ['NP', 'Nepal'], ['NR', 'Nauru'], ['NU', 'Niue'], ['NZ', 'New Zealand'], ['OM', 'Oman'],
  ['PA', 'Panama'], ['PE', 'Peru'], ['PF', 'French Polynesia'], ['PG', 'Papua New Guinea'],
  ['PH', 'Philippines'], ['PK', 'Pakistan'], ['PL', 'Poland'], ['PM', 'Saint Pierre and Miquelon'],
  ['PN', 'Pitcairn Islands'], ['PR', 'Puerto Rico'], ['PS', 'Palestinian Territories'], ['PT', 'Portugal'],
  ['PW', 'Palau'], ['PY', 'Paraguay'], ['QA', 'Qatar'], ['RE', 'Reunion'], ['RO', 'Romania'], ['RS', 'Serbia'],
  ['RU', 'Russia'], ['RW', 'Rwanda'], ['SA', 'Saudi Arabia'], ['SB', 'Solomon Islands'], ['SC', 'Seychelles'],
  ['SD', 'Sudan'], ['SE', 'Sweden'], ['SG', 'Singapore'], ['SH', 'Saint Helena'], ['SI', 'Slovenia'],
  ['SJ', 'Svalbard and Jan Mayen'], ['SK', 'Slovakia'], ['SL', 'Sierra Leone'], ['SM', 'San Marino'],
  ['SN', 'Senegal'], ['SO', 'Somalia'], ['SR', 'Suriname'], ['SS', 'South Sudan'],
  ['ST', 'Sao Tome and Principe'], ['SV', 'El Salvador'], ['SX', 'Saint Martin'], ['SY', 'Syria'],
  ['SZ', 'Swaziland'], ['TC', 'Turks and Caicos Islands'], ['TD', 'Chad'],
  ['TF', 'French Southern and Antarctic Lands'], ['TG', 'Togo'], ['TH', 'Thailand'], ['TJ', 'Tajikistan'],
  ['TK', 'Tokelau'], ['TL', 'East Timor'], ['TM', 'Turkmenistan'], ['TN', 'Tunisia'], ['TO', 'Tonga'],
  ['TR', 'Turkey'], ['TT', 'Trinidad and Tobago'], ['TV', 'Tuvalu'], ['TW', 'Taiwan'], ['TZ', 'Tanzania'],
  ['UA', 'Ukraine'], ['UG', 'Uganda'], ['US', 'United States'], ['UY', 'Uruguay'], ['UZ', 'Uzbekistan'],
  ['VA', 'Vatican City'], ['VC', 'Saint Vincent and the Grenadines'], ['VE', 'Venezuela'],
  ['VG', 'British Virgin Islands'], ['VI', 'US Virgin Islands'], ['VN', 'Vietnam'], ['VU', 'Vanuatu'],
  ['WF', 'Wallis and Futuna'], ['WS', 'Samoa'], ['YE', 'Yemen'], ['YT', 'Mayotte'], ['ZA', 'South Africa'],
  ['ZM', 'Zambia'], ['ZW', 'Zimbabwe'],
];

// Decodes one TopoJSON object into { code -> [ring of [lon, lat]] }.
function decodeTopology(topo) {
  const { scale, translate } = topo.transform;
  const arcs = topo.arcs.map((arc) => {
    let x = 0, y = 0;
    return arc.map(([dx, dy]) => {
      x += dx; y += dy;
      return [x * scale[0] + translate[0], y * scale[1] + translate[1]];
    });
  });
  const ringOf = (indices) => {
    const pts = [];
    for (const i of indices) {
      const a = i < 0 ? arcs[~i].slice().reverse() : arcs[i];
      // Consecutive arcs share their end point.
      pts.push(...(pts.length ? a.slice(1) : a));
    }
    return pts;
  };
  const out = [];
  for (const g of topo.objects.countries.geometries) {
    const polys = g.type === 'Polygon' ? [g.arcs] : g.type === 'MultiPolygon' ? g.arcs : [];
    // Outer rings only: holes (lakes, enclaves) are drawn by the country inside them.
    const rings = polys.map((p) => ringOf(p[0]));
    out.push({ id: g.id, name: g.properties?.name ?? '', rings });
  }
  return out;
}

const centroid = (ring) => {
  let x = 0, y = 0;
  for (const [lon, lat] of ring) { x += lon; y += lat; }
  return [x / ring.length, y / ring.length];
};
const inBox = ([lon, lat], [lo0, lo1, la0, la1]) => lon >= lo0 && lon <= lo1 && lat >= la0 && lat <= la1;

// Territories that the country data folds into another country, told apart by where their rings lie.
const SPLITS = {
  FR: [['GF', [-55, -51, 1.5, 6.5]], ['GP', [-62, -60.9, 15.7, 16.7]], ['MQ', [-61.3, -60.7, 14.3, 15]],
       ['RE', [55, 56, -21.5, -20.7]], ['YT', [44.9, 45.4, -13.1, -12.5]]],
  NO: [['SJ', [-10, 0, 70, 72]], ['SJ', [0, 40, 73.5, 82]]],
  NL: [['BQ', [-70, -60, 11, 18.5]]],
};
// Features without a numeric code, by name.
const BY_NAME = { Kosovo: 'XK', 'N. Cyprus': 'CY', Somaliland: 'SO' };
const INDIAN_OCEAN = 'Indian Ocean Ter.';

function collect() {
  const rings = new Map(NAMES.map(([c]) => [c, []]));
  const add = (code, r) => { if (rings.has(code)) rings.get(code).push(r); };
  for (const f of decodeTopology(atlas50)) {
    let code = f.id !== undefined ? iso.numericToAlpha2(f.id) : BY_NAME[f.name];
    if (f.name === INDIAN_OCEAN) {
      for (const r of f.rings) add(centroid(r)[0] > 100 ? 'CX' : 'CC', r);
      continue;
    }
    if (!code) continue;
    for (const r of f.rings) {
      const c = centroid(r);
      const split = (SPLITS[code] || []).find(([, box]) => inBox(c, box));
      add(split ? split[0] : code, r);
    }
  }
  // A few small places only the finer data carries.
  for (const f of decodeTopology(atlas10)) {
    const code = f.id !== undefined ? iso.numericToAlpha2(f.id) : undefined;
    if ((code === 'GI' || code === 'TV') && rings.get(code).length === 0)
      for (const r of f.rings) add(code, r);
  }
  return rings;
}

// Map units in hundredths, so that relative steps add up exactly.
const toUnits = (lon, lat, shift) => {
  let u = ((lon + shift - LON0) / (LON1 - LON0)) * W;
  let v = ((LAT0 - lat) / (LAT0 - LAT1)) * H;
  u = Math.min(Math.max(u, 0), W);
  v = Math.min(Math.max(v, 0), H);
  return [Math.floor(u * 100), Math.floor(v * 100)];
};
const hund = (n) => {
  const s = n < 0 ? '-' : '';
  const a = Math.abs(n);
  const whole = Math.floor(a / 100), frac = a % 100;
  if (frac === 0) return s + whole;
  return s + whole + '.' + String(frac).padStart(2, '0').replace(/0$/, '');
};

function pathData(rings) {
  const parts = [];
  let start = [0, 0];
  for (const ring of rings) {
    // The frame starts at -169.11 degrees: a ring lying west of it is drawn on
    // the east side, and so are the western points of a ring that crosses the
    // antimeridian (they lie next to its points at +180).
    const west = centroid(ring)[0] < LON0;
    const wraps = ring.some(([lon]) => lon > 170) && ring.some(([lon]) => lon < -170);
    const pts = [];
    for (const [lon, lat] of ring) {
      const p = toUnits(lon, lat, west || (wraps && lon < LON0) ? 360 : 0);
      const last = pts[pts.length - 1];
      if (!last || last[0] !== p[0] || last[1] !== p[1]) pts.push(p);
    }
    // TopoJSON rings repeat their first point at the end; z closes them.
    if (pts.length > 1 && pts[0][0] === pts[pts.length - 1][0] && pts[0][1] === pts[pts.length - 1][1]) pts.pop();
    if (pts.length < 3) continue;
    const seg = [`m ${hund(pts[0][0] - start[0])},${hund(pts[0][1] - start[1])}`];
    for (let i = 1; i < pts.length; i++)
      seg.push(`${hund(pts[i][0] - pts[i - 1][0])},${hund(pts[i][1] - pts[i - 1][1])}`);
    parts.push(seg.join(' ') + ' z');
    start = pts[0];
  }
  return parts.join(' ');
}

function main() {
  const outDir = process.argv[2];
  if (!outDir) { console.error('usage: node gen_world_map.mjs <output dir>'); process.exit(2); }
  mkdirSync(outDir, { recursive: true });
  const rings = collect();
  const empty = [];
  let svg = '<?xml version="1.0" encoding="utf-8"?>\n' +
    '<!-- Country outlines from Natural Earth (public domain), via the world-atlas package; see world_map.LICENSE -->\n' +
    `<svg xmlns="http://www.w3.org/2000/svg" xmlns:korv="urn:korvanth:map" width="1009.6727" height="665.96301" ` +
    `korv:geoViewBox="${LON0} ${LAT0} ${LON1} ${LAT1}">\n`;
  for (const [code, name] of NAMES) {
    if (/["&<>]/.test(name)) throw new Error(`name of ${code} needs escaping`);
    const d = pathData(rings.get(code));
    if (!d) empty.push(code);
    svg += `<path\nd="${d}"\ntitle="${name}"\nid="${code}" />\n`;
  }
  svg += '</svg>\n';
  writeFileSync(join(outDir, 'world_map.svg'), svg);
  const licence = 'Country outlines: Natural Earth (naturalearthdata.com), public domain.\n' +
    'Packaged as TopoJSON by world-atlas; its licence follows.\n\n' +
    readFileSync(require.resolve('world-atlas/LICENSE'), 'utf8') +
    '\nNumeric, two-letter and three-letter code tables: i18n-iso-countries; its licence follows.\n\n' +
    readFileSync(join(dirname(require.resolve('i18n-iso-countries/package.json')), 'LICENSE'), 'utf8');
  writeFileSync(join(outDir, 'world_map.LICENSE'), licence);
  // A raw string literal keeps the bytes exactly; split so that no piece grows past compiler limits.
  const chunks = [];
  for (let i = 0; i < svg.length; i += 60000) chunks.push(svg.slice(i, i + 60000));
  // The three-letter code of each two-letter one the code table knows, sorted by the two-letter code.
  const alpha3 = NAMES.map(([c]) => [c, iso.alpha2ToAlpha3(c)]).filter(([, a]) => a)
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  for (const [, a] of alpha3) if (!/^[A-Z]{3}$/.test(a)) throw new Error(`odd three-letter code ${a}`);
  const cpp = '// Generated by tools/worldmap/gen_world_map.mjs; do not edit.\n' +
    '#include "services/plot/map/world_map_resource.hpp"\n\n' +
    'namespace korv::plot::map {\nnamespace {\nconstexpr char kSvg[] =\n' +
    chunks.map((c) => `R"KORVMAP(${c})KORVMAP"`).join('\n') + ';\n' +
    'constexpr CountryCodes kAlpha3[] = {\n' +
    alpha3.map(([c, a]) => `    {"${c}", "${a}"},`).join('\n') + '\n};\n}  // namespace\n\n' +
    'std::string_view world_map_svg() noexcept { return {kSvg, sizeof(kSvg) - 1}; }\n' +
    'std::span<const CountryCodes> world_map_alpha3() noexcept { return kAlpha3; }\n' +
    '}  // namespace korv::plot::map\n';
  writeFileSync(join(outDir, 'world_map_svg.cpp'), cpp);
  process.stdout.write(`world map: ${NAMES.length} codes, ${svg.length} bytes; empty outlines: ${empty.join(' ') || 'none'}\n`);
}

main();
