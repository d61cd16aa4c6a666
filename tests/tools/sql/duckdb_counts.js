// Counts the records of queries through DuckDB's node package, for the
// tests that compare lstore's counts with the queries `lstore explain --sql`
// writes:
//   node duckdb_counts.js QUERIES
// QUERIES holds the queries one after another, each followed by a line of
// its own that is "-- end"; each query's count goes on a line of standard
// output, in order, or "error: " and the first line of DuckDB's message.
const { DuckDBInstance } = require('@duckdb/node-api');
const fs = require('fs');

(async () => {
  const text = fs.readFileSync(process.argv[2], 'utf8');
  const queries = text.split('\n-- end\n').filter((q) => q.trim() !== '');
  const db = await DuckDBInstance.create(':memory:');
  const con = await db.connect();
  const out = [];
  for (const q of queries) {
    const query = q.trim().replace(/;$/, '');
    try {
      const r = await con.runAndReadAll(`SELECT count(*) FROM (${query})`);
      out.push(String(r.getRows()[0][0]));
    } catch (e) {
      out.push(`error: ${String(e).split('\n')[0]}`);
    }
  }
  process.stdout.write(out.map((line) => `${line}\n`).join(''));
})().catch((e) => {
  console.error(String(e));
  process.exit(1);
});
