// One frame engine on the bench CSV: node run.mjs polars|duckdb <csv> <reps> [ops]
// Prints one JSON object: operation -> [best seconds, result rows]; an
// operation left out of the comma list ops (when given) reads [0, -1].
// KORV_BENCH_THREADS caps DuckDB's threads (polars reads POLARS_MAX_THREADS).
import { performance } from "node:perf_hooks";

const [engine, csv, repsText, opsText] = process.argv.slice(2);
const reps = Number(repsText || 2);
const only = opsText ? opsText.split(",") : null;

const out = {};
let current = "";
async function op(name, fn) {
  current = name;
  out[name] = await best(fn);
}

async function best(fn) {
  let t = Infinity, rows = -1;
  if (only && !only.includes(current)) return [0, -1];
  for (let i = 0; i < reps; ++i) {
    const a = performance.now();
    rows = await fn();
    t = Math.min(t, (performance.now() - a) / 1000);
  }
  return [t, rows];
}

if (engine === "polars") {
  const pl = (await import("nodejs-polars")).default;
  const read = () => pl.readCSV(csv);
  await op("read_csv", () => read().height);
  const df = read();
  await op("join", () => df.join(df.select("id", "y"), { on: "id", how: "inner", suffix: "_r" }).height);
  await op("groupby", () => df.groupBy("g").agg(pl.col("x").sum().alias("s"), pl.col("x").mean().alias("m")).height);
  await op("sort", () => df.sort(["g", "x"]).height);
  await op("value_counts", () => df.getColumn("g").valueCounts().height);
} else {
  const { DuckDBInstance } = await import("@duckdb/node-api");
  const db = await DuckDBInstance.create(":memory:");
  const con = await db.connect();
  if (process.env.KORV_BENCH_THREADS) await con.run(`set threads to ${Number(process.env.KORV_BENCH_THREADS)}`);
  const rows = async (sql) => (await con.runAndReadAll(sql)).getRows();
  const count = async (sql) => Number((await rows(`select count(*) from (${sql})`))[0][0]);
  const path = csv.replaceAll("'", "''");
  const load = async () => {
    await con.run(`create or replace table t as select * from read_csv('${path}', header = true)`);
    return Number((await rows("select count(*) from t"))[0][0]);
  };
  await op("read_csv", load);
  if (out.read_csv[1] < 0) await load();
  // Each query is materialised as a table, as the frame engines return one.
  const made = async (sql) => {
    await con.run(`create or replace table r as ${sql}`);
    return Number((await rows("select count(*) from r"))[0][0]);
  };
  await op("join", () => made("select t.*, u.y as y_r from t join (select id, y from t) u using (id)"));
  await op("groupby", () => made("select g, sum(x) as s, avg(x) as m from t group by g"));
  await op("sort", () => made("select * from t order by g, x"));
  await op("value_counts", () => made("select g, count(*) as count from t group by g"));
  void count;
}
console.log(JSON.stringify(out));
