// One job of bench/compare.sh through DuckDB's node package (the version
// pinned in package-lock.json):
//   node duckdb_job.js JOB FILE TMP THREADS
// LOAD and FILTER print a count, SCAN writes the table as TSV to standard
// output, SAVE writes it to TMP (the launcher flushes TMP and renames it over
// FILE). FILTER loads the table first; FILE-FILTER counts straight from the
// file. STATS (SUMMARIZE), FREQ and GROUP (GROUP BY) query the file
// straight, its types detected as DuckDB does (FREQ reads text), and write
// their rows as TSV, FREQ and GROUP as lstore's freq and group write them.
// SORT, SORTNUM and SORTCI write the table as TSV ordered over read_csv by
// name, score and upper(name), equal ones by id (the file's order).
// FILE-FILTER-TYPED counts the ages above 50 of the file so, FILE-SCAN
// writes the file's TSV so. THREADS 0 keeps DuckDB's own choice.
const { DuckDBInstance } = require('@duckdb/node-api');

(async () => {
  const [job, path, tmp, threads] = process.argv.slice(2);
  const db = await DuckDBInstance.create(':memory:');
  const con = await db.connect();
  if (Number(threads) > 0) await con.run(`SET threads = ${Number(threads)}`);
  const q = (s) => s.replace(/'/g, "''");
  const source = `read_csv('${q(path)}', delim = '\t', header = true, all_varchar = true, quote = '')`;
  const count = async (sql) => {
    const r = await con.runAndReadAll(sql);
    process.stdout.write(`${r.getRows()[0][0]}\n`);
  };
  if (job === 'FILE-FILTER') {
    await count(`SELECT count(*) FROM ${source} WHERE city = 'Rome'`);
    return;
  }
  const typed = `read_csv('${q(path)}', delim = '\t', header = true, quote = '')`;
  const tsv = `(DELIMITER '\t', HEADER, QUOTE '')`;
  if (job === 'FILE-FILTER-TYPED') {
    // age as the reader types it (an integer).
    await count(`SELECT count(*) FROM ${typed} WHERE age > 50`);
    return;
  }
  if (job === 'FILE-SCAN') {
    await con.run(`COPY (SELECT * FROM ${source}) TO '/dev/stdout' ${tsv}`);
    return;
  }
  if (job === 'STATS') {
    await con.run(`COPY (SUMMARIZE SELECT * FROM ${typed}) TO '/dev/stdout' ${tsv}`);
    return;
  }
  if (job === 'FREQ') {
    // The share as lstore works it out: count / records, times 100, in doubles.
    await con.run(`COPY (SELECT city, count(*) AS count,
        printf('%.2f', count(*)::DOUBLE / (sum(count(*)) OVER ())::DOUBLE * 100::DOUBLE) AS percent
        FROM ${source} GROUP BY city ORDER BY count DESC, city) TO '/dev/stdout' ${tsv}`);
    return;
  }
  const orders = { SORT: 'name', SORTNUM: 'CAST(score AS DOUBLE)', SORTCI: 'upper(name)' };
  if (orders[job]) {
    await con.run(`COPY (SELECT * FROM ${source} ORDER BY ${orders[job]}, CAST(id AS BIGINT))
        TO '/dev/stdout' ${tsv}`);
    return;
  }
  if (job === 'GROUP') {
    await con.run(`COPY (SELECT city, count(*) AS "count", sum(age) AS "sum:age",
        avg(age) AS "mean:age" FROM ${typed} GROUP BY city ORDER BY city) TO '/dev/stdout' ${tsv}`);
    return;
  }
  await con.run(`CREATE TABLE t AS SELECT * FROM ${source}`);
  if (job === 'LOAD') {
    await count('SELECT count(*) FROM t');
  } else if (job === 'SCAN') {
    await con.run(`COPY t TO '/dev/stdout' (DELIMITER '\t', HEADER, QUOTE '')`);
  } else if (job === 'FILTER') {
    await count("SELECT count(*) FROM t WHERE city = 'Rome'");
  } else if (job === 'SAVE') {
    // rowid counts from 0 in insertion order: the middle record as the others number it.
    await con.run("UPDATE t SET city = 'Paris' WHERE rowid = (SELECT count(*) FROM t) // 2 - 1");
    await con.run(`COPY t TO '${q(tmp)}' (DELIMITER '\t', HEADER, QUOTE '', NEW_LINE '\r\n')`);
  }
})().catch((e) => {
  console.error(String(e));
  process.exit(1);
});
