// The batch's matched transfer in polars.
//
//     node merge_polars.js KARVON CSV COLUMN MERGED LOG   (COLUMN 2, 3 or 4; 10 test rows)
//
// Polars holds text as UTF-8: bytes that are not UTF-8 are read as U+FFFD,
// and str.slice counts characters, so the columns are bytes only where no
// multibyte character stands before a field.
"use strict";
const fs = require("node:fs");
const pl = require("nodejs-polars");

const CUTS = [[0, 1], [2, 1], [4, 1], [6, 7], [14, 3], [18, 10], [29, 8], [38, 6],
  [46, 7], [53, 7], [61, 6], [68, 6], [74, 9], [96, 3], [102, 4], [107, 4],
  [113, 4], [118, 2], [121, 1], [123, 4], [128, 5], [135, 1]];
const TABS = [1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 14, 3, 1, 2, 1, 1, 2, 1, 2];
const BLANKS = Array.from({ length: 33 }, (_, i) => String.fromCharCode(i)).join("");
const TEST_ROWS = 10;
const SEQUENCE = 9;
const WEIGHT = 20;
// Quoting cannot be turned off: a quote and a separator byte that the data
// does not hold stand in for none.
const NO_QUOTE = { quoteChar: "\x1e" };
const WRITE = { includeHeader: false, separator: "\x1f", lineTerminator: "\r\n", ...NO_QUOTE };

function readLines(path) {
  return pl.readCSV(fs.readFileSync(path), {
    hasHeader: false, sep: "\x1f", quoteChar: "", encoding: "utf8-lossy",
    schema: { line: pl.Utf8 },
  });
}

function main(karvon, csv, column, merged, log) {
  const weightColumn = Number(column) - 1;
  const field = (i) => {
    const cut = pl.col("line").str.slice(CUTS[i][0], CUTS[i][1]);
    return (i === 0 ? cut : cut.str.stripChars(BLANKS)).fillNull("").alias(`f${i}`);
  };
  const records = readLines(karvon)
    .withRowIndex("record")
    .select(pl.col("record"), ...CUTS.map((_, i) => field(i)));

  // The first record after the test rows for each sequence number.
  const first = records
    .filter(pl.col("record").gtEq(TEST_ROWS))
    .select(
      pl.col("record"),
      pl.col(`f${SEQUENCE}`).str.stripCharsStart("0").alias("text"))
    .withColumn(pl.col("text").cast(pl.Int64, true).alias("number"))
    .unique({ subset: ["number"], keep: "first", maintainOrder: true });

  const cells = readLines(csv).withRowIndex("row")
    .select(pl.col("row"), pl.col("line").str.split(";").alias("cells"));
  const weight = pl.col("cells").lst.get(weightColumn).str.stripChars(BLANKS);
  const length = weight.str.lengths();
  const rows = cells
    .select(
      pl.col("row"),
      pl.col("cells").lst.get(0).str.stripChars(BLANKS).cast(pl.Int64, true).alias("number"),
      pl.when(length.eq(4)).then(pl.concatString([pl.lit("0"), weight], ""))
        .when(length.eq(3)).then(pl.concatString([weight, pl.lit(",0")], ""))
        .when(length.eq(2)).then(pl.concatString([pl.lit("0"), weight, pl.lit(",0")], ""))
        .otherwise(weight).alias("weight"))
    .join(first, { on: "number", how: "left" })
    .sort("row");

  const given = rows
    .filter(pl.col("record").isNotNull())
    .unique({ subset: ["record"], keep: "last" })  // a later row wins
    .select(pl.col("record"), pl.col("weight"));

  const parts = [pl.col("f0")];
  TABS.forEach((tabs, i) => {
    parts.push(pl.lit("\t".repeat(tabs)));
    parts.push(i + 1 === WEIGHT ? pl.col("weight").fillNull(pl.col(`f${WEIGHT}`)) : pl.col(`f${i + 1}`));
  });
  records
    .join(given, { on: "record", how: "left" })
    .sort("record")
    .select(pl.concatString(parts, "").alias("line"))
    .writeCSV(merged, WRITE);

  rows
    .select(pl.when(pl.col("record").isNull())
      .then(pl.concatString([pl.col("number").cast(pl.Utf8), pl.lit("->nincs min. adat")], ""))
      .otherwise(pl.concatString([pl.col("number").cast(pl.Utf8), pl.lit("->"), pl.col("text")], ""))
      .alias("line"))
    .writeCSV(log, WRITE);
}

main(...process.argv.slice(2, 7));
