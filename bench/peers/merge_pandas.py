#!/usr/bin/python3
"""The batch's matched transfer in pandas.

    merge_pandas.py KARVON CSV COLUMN MERGED LOG    (COLUMN 2, 3 or 4; 10 test rows)

Both files are read as Latin-1, which maps every byte to one character and
back, so the fixed columns count bytes and the bytes leave as they came.
"""
import csv
import sys

import numpy as np
import pandas as pd

COLSPECS = [(0, 1), (2, 3), (4, 5), (6, 13), (14, 17), (18, 28), (29, 37),
            (38, 44), (46, 53), (53, 60), (61, 67), (68, 74), (74, 83), (96, 99),
            (102, 106), (107, 111), (113, 117), (118, 120), (121, 122),
            (123, 127), (128, 133), (135, 136)]
TABS = [1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 14, 3, 1, 2, 1, 1, 2, 1, 2]
BLANKS = "".join(map(chr, range(33)))
TEST_ROWS = 10
SEQUENCE = 9
WEIGHT = 20


def main(karvon, weights_csv, column, merged, log):
    column = int(column) - 1
    records = pd.read_fwf(karvon, colspecs=COLSPECS, header=None, dtype=str,
                          encoding="latin-1", na_filter=False,
                          skip_blank_lines=False)
    records.columns = range(len(COLSPECS))
    weights = pd.read_csv(weights_csv, sep=";", header=None, dtype=str,
                          encoding="latin-1", na_filter=False,
                          quoting=csv.QUOTE_NONE, skip_blank_lines=False)

    # The first record after the test rows for each sequence number.
    sequence = records[SEQUENCE].iloc[TEST_ROWS:].str.strip(BLANKS).str.lstrip("0")
    first = pd.DataFrame({"number": sequence.astype(np.int64),
                          "text": sequence,
                          "record": sequence.index})
    first = first.drop_duplicates("number")

    weight = weights[column].str.strip(BLANKS)
    length = weight.str.len()
    weight = np.select([length == 4, length == 3, length == 2],
                       ["0" + weight, weight + ",0", "0" + weight + ",0"],
                       weight)
    rows = pd.DataFrame({"number": weights[0].str.strip(BLANKS).astype(np.int64),
                         "weight": weight})
    rows = rows.merge(first, on="number", how="left")  # keeps the CSV's order

    found = rows.dropna(subset=["record"])
    last = found.drop_duplicates("record", keep="last")  # a later row wins
    records.loc[last["record"].astype(np.int64), WEIGHT] = last["weight"].values

    line = records[0]
    for field, tabs in enumerate(TABS, start=1):
        line = line + "\t" * tabs + records[field]
    with open(merged, "wb") as out:
        out.write(("\r\n".join(line) + "\r\n").encode("latin-1"))

    numbers = rows["number"].astype(str)
    log_lines = np.where(rows["record"].isna(), numbers + "->nincs min. adat",
                         numbers + "->" + rows["text"].fillna(""))
    with open(log, "wb") as out:
        out.write("".join(s + "\r\n" for s in log_lines).encode("latin-1"))


if __name__ == "__main__":
    main(*sys.argv[1:6])
