# The batch's matched transfer in awk (mawk, LC_ALL=C so that substr counts bytes).
#
#     LC_ALL=C mawk -v column=C -v merged=M -v logfile=L -f merge.awk KARVON CSV KARVON
#
# The Karvon file is read twice: first for the first record of each sequence
# number, then to write the merged file, after the CSV gave the weights.
# Lines end at LF or CR LF.
BEGIN {
    RS = "\n"
    ORS = "\r\n"
    FS = ";"
    TEST_ROWS = 10
    split("1 3 5 7 15 19 30 39 47 54 62 69 75 97 103 108 114 119 122 124 129 136", start, " ")
    split("1 1 1 7 3 10 8 6 7 7 6 6 9 3 4 4 4 2 1 4 5 1", width, " ")
    split("1 1 1 1 1 1 1 2 1 1 1 1 14 3 1 2 1 1 2 1 2", tabs, " ")
    for (i = 1; i <= 21; i++) {
        gap[i] = ""
        for (t = 0; t < tabs[i]; t++) gap[i] = gap[i] "\t"
    }
}

FNR == 1 { pass++ }
{ sub(/\r$/, "") }

function trim(s) {
    gsub(/^[\001- ]+|[\001- ]+$/, "", s)
    return s
}

pass == 1 && FNR > TEST_ROWS {
    text = trim(substr($0, 54, 7))
    sub(/^0+/, "", text)
    number = text + 0
    if (!(number in first)) {
        first[number] = FNR
        firstText[number] = text
    }
    next
}

pass == 2 {
    number = trim($1) + 0
    weight = trim($(column))
    n = length(weight)
    if (n == 4) weight = "0" weight
    else if (n == 3) weight = weight ",0"
    else if (n == 2) weight = "0" weight ",0"
    if (number in first) {
        given[first[number]] = weight  # a later row for the same record wins
        printf "%d->%s\r\n", number, firstText[number] > logfile
    } else {
        printf "%d->nincs min. adat\r\n", number > logfile
    }
    next
}

pass == 3 {
    line = substr($0, 1, 1)
    for (i = 2; i <= 22; i++) {
        field = (i == 21 && FNR in given) ? given[FNR] : trim(substr($0, start[i], width[i]))
        line = line gap[i - 1] field
    }
    print line > merged
}

END {
    printf "" > logfile  # made also when the CSV has no rows
    printf "" > merged
}
