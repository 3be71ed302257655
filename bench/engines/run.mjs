// One frame engine on the bench CSV: node run.mjs polars|duckdb <csv> <reps>
// Prints one JSON object: operation -> [best seconds, result rows].
import { performance } from "node:perf_hooks";

const [engine, csv, repsText] = process.argv.slice(2);
const reps = Number(repsText || 2);

async function best(fn) {
  let t = Infinity, rows = -1;
  for (let i = 0; i < reps; ++i) {
    const a = performance.now();
    rows = await fn();
    t = Math.min(t, (performance.now() - a) / 1000);
  }
  return [t, rows];
}

const out = {};
if (engine === "polars") {
  const pl = (await import("nodejs-polars")).default;
  const read = () => pl.readCSV(csv);
  out.read_csv = await best(() => read().height);
  const df = read();
  out.join = await best(() => df.join(df.select("id", "y"), { on: "id", how: "inner", suffix: "_r" }).height);
  out.groupby = await best(() => df.groupBy("g").agg(pl.col("x").sum().alias("s"), pl.col("x").mean().alias("m")).height);
  out.sort = await best(() => df.sort(["g", "x"]).height);
  out.value_counts = await best(() => df.getColumn("g").valueCounts().height);
} else {
  const { DuckDBInstance } = await import("@duckdb/node-api");
  const db = await DuckDBInstance.create(":memory:");
  const con = await db.connect();
  const rows = async (sql) => (await con.runAndReadAll(sql)).getRows();
  const count = async (sql) => Number((await rows(`select count(*) from (${sql})`))[0][0]);
  const path = csv.replaceAll("'", "''");
  out.read_csv = await best(async () => {
    await con.run(`create or replace table t as select * from read_csv('${path}', header = true)`);
    return Number((await rows("select count(*) from t"))[0][0]);
  });
  // Each query is materialised as a table, as the frame engines return one.
  const made = async (sql) => {
    await con.run(`create or replace table r as ${sql}`);
    return Number((await rows("select count(*) from r"))[0][0]);
  };
  out.join = await best(() => made("select t.*, u.y as y_r from t join (select id, y from t) u using (id)"));
  out.groupby = await best(() => made("select g, sum(x) as s, avg(x) as m from t group by g"));
  out.sort = await best(() => made("select * from t order by g, x"));
  out.value_counts = await best(() => made("select g, count(*) as count from t group by g"));
  void count;
}
console.log(JSON.stringify(out));
