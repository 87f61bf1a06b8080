// The batch's matched transfer in DuckDB: SQL cuts, normalises and joins.
//
//     node merge_duckdb.js KARVON CSV COLUMN MERGED LOG   (COLUMN 2, 3 or 4; 10 test rows)
//
// DuckDB reads text as UTF-8 and refuses a file that is not; substr counts
// characters, so the columns are bytes only where no multibyte character
// stands before a field. trim() takes spaces only: with the 32 blanks and
// control bytes named, the merged file's query took five times as long.
"use strict";
const { DuckDBInstance } = require("@duckdb/node-api");

const CUTS = [[1, 1], [3, 1], [5, 1], [7, 7], [15, 3], [19, 10], [30, 8], [39, 6],
  [47, 7], [54, 7], [62, 6], [69, 6], [75, 9], [97, 3], [103, 4], [108, 4],
  [114, 4], [119, 2], [122, 1], [124, 4], [129, 5], [136, 1]];
const TABS = [1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 14, 3, 1, 2, 1, 1, 2, 1, 2];
const TEST_ROWS = 10;
const SEQUENCE = 9;
const WEIGHT = 20;

const quote = (text) => `'${text.replaceAll("'", "''")}'`;
const cut = (i) => `substr(line, ${CUTS[i][0]}, ${CUTS[i][1]})`;
const trimmed = (i) => (i === 0 ? cut(0) : `trim(${cut(i)})`);
const LINES = "columns = {'line': 'VARCHAR'}, header = false, delim = chr(31), quote = '', escape = '', auto_detect = false, strict_mode = false";
const WRITE = "FORMAT csv, HEADER false, QUOTE '', ESCAPE '', DELIMITER chr(31), NEW_LINE '\r\n'";

async function main(karvon, csv, column, merged, log) {
  const weightColumn = Number(column) - 1;
  const db = await DuckDBInstance.create(":memory:");
  const sql = await db.connect();

  // Where LF and CR LF are mixed, the reader (not strict, else it refuses)
  // takes a CR LF for two line ends, with an empty line between: those go,
  // and with them any empty line of the file's own.
  await sql.run(`CREATE TABLE records AS
    SELECT row_number() OVER () - 1 AS record, line FROM read_csv(${quote(karvon)}, ${LINES})
    WHERE line IS NOT NULL`);
  await sql.run(`CREATE TABLE rows AS
    SELECT row_number() OVER () - 1 AS row, string_split(line, ';') AS cells
    FROM read_csv(${quote(csv)}, ${LINES})`);

  // The first record after the test rows for each sequence number.
  await sql.run(`CREATE TABLE first AS
    SELECT number, min(record) AS record, arg_min(text, record) AS text FROM (
      SELECT record, ltrim(${trimmed(SEQUENCE)}, '0') AS text,
             CAST(ltrim(${trimmed(SEQUENCE)}, '0') AS INTEGER) AS number
      FROM records WHERE record >= ${TEST_ROWS})
    GROUP BY number`);

  await sql.run(`CREATE TABLE matched AS
    SELECT row, number, weight, first.record, first.text FROM (
      SELECT row, CAST(trim(cells[1]) AS INTEGER) AS number,
             trim(cells[${weightColumn + 1}]) AS w,
             CASE length(w) WHEN 4 THEN '0' || w WHEN 3 THEN w || ',0'
                            WHEN 2 THEN '0' || w || ',0' ELSE w END AS weight
      FROM rows)
    LEFT JOIN first USING (number)`);

  // A later row for the same record wins.
  const fields = CUTS.map((_, i) => (i === WEIGHT ? `coalesce(given.weight, ${trimmed(i)})` : trimmed(i)));
  const line = `concat(${fields.map((f, i) => (i === 0 ? f : `'${"\t".repeat(TABS[i - 1])}', ${f}`)).join(", ")})`;
  await sql.run(`COPY (
    SELECT ${line} FROM records
    LEFT JOIN (SELECT record, arg_max(weight, row) AS weight FROM matched
               WHERE record IS NOT NULL GROUP BY record) AS given USING (record)
    ORDER BY record) TO ${quote(merged)} (${WRITE})`);

  await sql.run(`COPY (
    SELECT number || CASE WHEN record IS NULL THEN '->nincs min. adat' ELSE '->' || text END
    FROM matched ORDER BY row) TO ${quote(log)} (${WRITE})`);
}

main(...process.argv.slice(2, 7)).catch((error) => {
  console.error(`merge_duckdb: ${error.message}`);
  process.exit(1);
});
