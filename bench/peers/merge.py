#!/usr/bin/python3
"""The batch's matched transfer in plain Python, bytes in and bytes out.

    merge.py KARVON CSV COLUMN MERGED LOG    (COLUMN 2, 3 or 4; 10 test rows)
"""
import sys

# Start and end (0-based, end excluded) of the 22 fields of a Karvon record,
# and the tabs written after each field but the last.
CUTS = [(0, 1), (2, 3), (4, 5), (6, 13), (14, 17), (18, 28), (29, 37), (38, 44),
        (46, 53), (53, 60), (61, 67), (68, 74), (74, 83), (96, 99), (102, 106),
        (107, 111), (113, 117), (118, 120), (121, 122), (123, 127), (128, 133),
        (135, 136)]
TABS = [1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 14, 3, 1, 2, 1, 1, 2, 1, 2]
LINE = b"%s" + b"".join(b"\t" * n + b"%s" for n in TABS) + b"\r\n"
BLANKS = bytes(range(33))
TEST_ROWS = 10
SEQUENCE = CUTS[9]
WEIGHT = 20


def read_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    # Ctrl-Z ends the file; bytes.splitlines splits at CR LF, LF and CR only.
    return data.split(b"\x1a", 1)[0].splitlines()


def normalise(weight):
    n = len(weight)
    if n == 4:
        return b"0" + weight
    if n == 3:
        return weight + b",0"
    if n == 2:
        return b"0" + weight + b",0"
    return weight


def main(karvon, csv, column, merged, log):
    records = read_lines(karvon)
    column = int(column) - 1

    # The first record after the test rows for each sequence number.
    first = {}
    a, b = SEQUENCE
    for k in range(TEST_ROWS, len(records)):
        text = records[k][a:b].strip(BLANKS).lstrip(b"0")
        number = int(text)
        if number not in first:
            first[number] = (k, text)

    weights = {}
    log_lines = []
    for row in read_lines(csv):
        fields = row.split(b";")
        number = int(fields[0].strip(BLANKS))
        weight = normalise(fields[column].strip(BLANKS))
        found = first.get(number)
        if found is None:
            log_lines.append(b"%d->nincs min. adat\r\n" % number)
        else:
            weights[found[0]] = weight  # a later row for the same record wins
            log_lines.append(b"%d->%s\r\n" % (number, found[1]))

    with open(merged, "wb") as out:
        for k, line in enumerate(records):
            fields = [line[a:b].strip(BLANKS) for a, b in CUTS]
            fields[0] = line[0:1]
            if k in weights:
                fields[WEIGHT] = weights[k]
            out.write(LINE % tuple(fields))
    with open(log, "wb") as out:
        out.writelines(log_lines)


if __name__ == "__main__":
    main(*sys.argv[1:6])
