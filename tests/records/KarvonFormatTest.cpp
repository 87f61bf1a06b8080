/*
 * These tests check that Karvon record lines are cut into fixed-column fields and joined back with
 * runs of tabs, and that whole files load into a TTable and store from it. Cut runs CutKarvonLine
 * and compares each field with CutKarvonField, so every cut test also checks that the two agree.
 * In a loaded table, the caption holds field 1 and sub-items 0 to 20 hold fields 2 to 22.
 * StoreMergedLines is checked against JoinKarvonRecord for each row with CRLF line ends. A read
 * failure injected through TFailingFileIo checks that rows read before it stay.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "records/KarvonFormat.h"
#include "records/KarvonLoading.h"
#include "support/ErrorOf.h"
#include "support/FailingFileIo.h"
#include "support/TestFiles.h"
#include "toolkit/Convert.h"
#include "toolkit/Errors.h"
#include "toolkit/FileNames.h"
#include "toolkit/FileWriter.h"
#include "toolkit/Table.h"
#include "toolkit/TextFileReader.h"

namespace {

// A line whose byte at position p (1-based) is the character for p % 62.
std::string PositionLine(std::size_t length) {
  // With 62 characters, position p gets digits[p % 62]. Position 1 is '1', position 10 is 'a' and
  // position 62 is '0' again, so any two positions less than 62 apart hold different bytes.
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string line;
  for (std::size_t p = 1; p <= length; ++p) line += digits[p % 62];
  return line;
}

// The line cut at once; every field must be the one cut on its own.
std::vector<std::string> Cut(std::string_view line) {
  std::string_view fields[kKarvonFieldCount];
  CutKarvonLine(line, fields);
  for (std::size_t f = 0; f < kKarvonFieldCount; ++f) {
    EXPECT_EQ(fields[f], CutKarvonField(line, f)) << "field " << f + 1;
  }
  // The views are copied into owned strings so the result outlives the line they point into.
  return std::vector<std::string>(std::begin(fields), std::end(fields));
}

// Record rows of the given Karvon text.
void Load(TTable& table, std::string_view text) { LoadKarvonText(TextOf(text), table); }

TEST(KarvonCut, FieldsComeFromTheirColumns) {
  // 140 bytes reach past the last read position, 136, so the last check can show that the bytes
  // after it are ignored.
  const std::string line = PositionLine(140);
  const auto fields = Cut(line);
  for (std::size_t f = 0; f < kKarvonFieldCount; ++f) {
    // readStart is 1-based, hence the minus one for substr.
    EXPECT_EQ(fields[f], line.substr(kKarvonFields[f].readStart - 1, kKarvonFields[f].readLength))
        << "field " << f + 1;
  }
  EXPECT_EQ(fields[21], line.substr(135, 1)) << "position 136; bytes from 137 on are ignored";
}

TEST(KarvonCut, ShortLines) {
  const std::string line130 = PositionLine(130);
  auto fields = Cut(line130);
  // A 130-byte line ends inside field 21, which takes only the bytes that are there. Field 22
  // starts at 136 and comes out empty rather than failing.
  EXPECT_EQ(fields[20], line130.substr(128, 2)) << "suly gets bytes 129 and 130 only";
  EXPECT_EQ(fields[21], "");

  // A one-byte line fills only the caption, and an empty line fills nothing; neither is an error.
  fields = Cut("X");
  EXPECT_EQ(fields[0], "X");
  EXPECT_TRUE(std::all_of(fields.begin() + 1, fields.end(), [](auto& f) { return f.empty(); }));
  fields = Cut("");
  EXPECT_TRUE(std::all_of(fields.begin(), fields.end(), [](auto& f) { return f.empty(); }));
}

TEST(KarvonCut, TrimsEveryFieldButTheCaption) {
  // 136 blanks cover the full reach of the fields, so only the replaced ranges hold anything else.
  std::string line(136, ' ');
  // Index 53 is position 54, so the seven bytes cover positions 54 to 60, inside field 10
  // (fields[9]).
  line.replace(53, 7, " 12 \t  ");   // bsorsz
  line.replace(6, 7, "\t \t \t  ");  // vhid: blanks and tabs only
  auto fields = Cut(line);
  EXPECT_EQ(fields[0], " ") << "a caption keeps its blank";
  EXPECT_EQ(fields[9], "12");
  // Field 4 held only blanks and tabs, so trimming removes tabs as well as blanks and leaves it
  // empty.
  EXPECT_EQ(fields[3], "");
  // The caption keeps a tab as it kept a blank: it is never trimmed when cut.
  line[0] = '\t';
  EXPECT_EQ(Cut(line)[0], "\t");
}

TEST(KarvonCut, NeverReadPositionsChangeNothing) {
  const std::string line = PositionLine(150);
  // '#' is not in PositionLine's alphabet, so a change at any of these positions would show if a
  // field read it. 137 and 150 lie past the fields.
  const std::size_t neverRead[] = {2,   4,   6,   14,  18,  29,  38,  45,  46,
                                   61,  68,  84,  90,  96,  100, 102, 107, 112,
                                   113, 118, 121, 123, 128, 134, 135, 137, 150};
  for (std::size_t p : neverRead) {
    std::string changed = line;
    changed[p - 1] = '#';
    EXPECT_EQ(Cut(changed), Cut(line)) << "position " << p;
  }
}

TEST(KarvonCut, MultiByteCharacterIsCutBetweenItsBytes) {
  std::string line(136, 'a');
  line.replace(27, 2, "\xc3\xa1");  // 'á' over positions 28 and 29: datum ends at 28
  const auto fields = Cut(line);
  // The cut is by bytes: field 6 ends on the first byte of the two-byte character.
  EXPECT_EQ(fields[5].back(), '\xc3');
  // Field 7 starts at 30 because position 29 is skipped.
  EXPECT_EQ(fields[6].front(), 'a') << "position 29 is never read";
}

TEST(KarvonCut, ByteOrderMarkShiftsTheFirstRecord) {
  // The three mark bytes are not stripped, so they shift every position of the first line by
  // three.
  const std::string line = "\xef\xbb\xbf" + PositionLine(136);
  const auto fields = Cut(line);
  EXPECT_EQ(fields[0], "\xef");
  EXPECT_EQ(fields[1], "\xbf") << "field 2 is position 3: the mark's last byte";
}

std::string Joined(const TTable& table, std::int64_t row) {
  std::string out;
  JoinKarvonRecord(table, row, out);
  return out;
}

// Every record row has its 22 fields, however short its line.
TEST(KarvonFile, EveryRowHasTheFieldsOfARecord) {
  TTable table;
  Load(table, "X\n" + PositionLine(140));
  for (std::int64_t row = 0; row < 2; ++row) {
    // SubItemCount is 21, for fields 2 to 22; the caption is not a sub-item, so sub-item 21 would
    // be a 23rd field.
    EXPECT_EQ(table.SubItemCount(row), 21);
    // HasCell counts the caption too, so cells 0 to 21 exist and cell 22 does not, while sub-items
    // stop at 20.
    EXPECT_TRUE(table.HasCell(row, 21));
    EXPECT_FALSE(table.HasCell(row, 22));
    // ErrorOf returns the message of the EListError the lambda throws.
    EXPECT_EQ(ErrorOf<EListError>([&] { table.SubItem(row, 21); }),
              "List index (21) out of bounds");
    EXPECT_EQ(ErrorOf<EListError>([&] { table.SetSubItem(row, 21, "x"); }),
              "List index (21) out of bounds");
    EXPECT_EQ(ErrorOf<EListError>([&] { table.SetSubItem(row, -1, "x"); }),
              "List index (-1) out of bounds");
  }
  EXPECT_EQ(table.SubItem(0, 20), "");
  table.SetSubItem(0, 20, "j");
  // RowText joins the caption and 21 sub-items with '|': 20 bars for the empty fields, then one
  // before "j".
  EXPECT_EQ(RowText(table, 0), "X" + std::string(20, '|') + "|j");
}

TEST(KarvonJoin, TabRunsBetweenFields) {
  TTable table;
  // "\n\n" gives two rows; the end of the second line adds no third.
  Load(table, "\n\n");  // two rows of empty fields
  EXPECT_EQ(Joined(table, 0), std::string(40, '\t'));

  const std::string names[] = {"f1",  "f2",  "f3",  "f4",  "f5",  "f6",  "f7",  "f8",
                               "f9",  "f10", "f11", "f12", "f13", "f14", "f15", "f16",
                               "f17", "f18", "f19", "f20", "f21", "f22"};
  table.SetCaption(1, names[0]);
  for (int i = 0; i < 21; ++i) table.SetSubItem(1, i, names[i + 1]);
  // The tab runs, in order: one after most fields, two after fields 8, 16, 19 and 21, three after
  // 14 and fourteen after 13. That makes 40 in all, with none after field 22.
  EXPECT_EQ(Joined(table, 1), "f1\tf2\tf3\tf4\tf5\tf6\tf7\tf8\t\tf9\tf10\tf11\tf12\tf13" +
                                  std::string(14, '\t') +
                                  "f14\t\t\tf15\tf16\t\tf17\tf18\tf19\t\tf20\tf21\t\tf22");
}

TEST(KarvonJoin, Field9TrimmedOthersAsHeld) {
  TTable table;
  Load(table, "\n");
  table.SetSubItem(0, 7, " g1 ");  // field 9, gsorszam
  table.SetSubItem(0, 8, " b1 ");  // field 10, kept as held
  table.SetCaption(0, " c");
  const std::string joined = Joined(table, 0);
  // Field 9 loses its blanks when joined, while field 10 keeps " b1 " as held.
  EXPECT_NE(joined.find("\t\tg1\t b1 \t"), std::string::npos) << joined;
  // The caption is not trimmed on joining either.
  EXPECT_EQ(joined.substr(0, 3), " c\t");
}

TEST(KarvonJoin, FullRecordIs140Bytes) {
  TTable table;
  Load(table, PositionLine(136));
  // With the 40 tabs every record gets, full fields come to 100 bytes of the 140.
  EXPECT_EQ(Joined(table, 0).size(), 140u);
}

TEST(KarvonFile, LoadsOneRowPerLineAndStoresWithCrLf) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("k.txt"));
  const std::string a = KarvonLine("0000042", "012,5");
  const std::string b = KarvonLine("0000043", "\xe9\xe1", "2026.\xe9\xe1");  // Latin-2 bytes
  // CRLF, LF with a final line end, and CR alone, the last with text after a 0x1A byte. Each gives
  // three rows: the empty line counts, while a final line end and the text after 0x1A add none.
  for (const std::string& bytes : {a + "\r\n\r\n" + b, a + "\n\n" + b + "\n",
                                   a + "\r\r" + b +
                                       "\x1a"
                                       "junk\n"}) {
    WriteBytes(path, bytes);
    TTable table;
    LoadKarvonFile(path, table);
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.SubItem(0, kBsorszSubItem), "0000042");
    EXPECT_EQ(RowText(table, 1), std::string(21, '|')) << "the empty line";
    EXPECT_EQ(table.SubItem(2, kSulySubItem), "\xe9\xe1");

    TStringList lines;
    // The stored text must be each row joined and ended by CRLF, whatever line ends the input had;
    // bytes above 127 pass unchanged.
    StoreMergedLines(table, lines);
    std::string expected;
    for (std::int64_t row = 0; row < 3; ++row) {
      JoinKarvonRecord(table, row, expected);
      expected += "\r\n";
    }
    EXPECT_EQ(lines.Text(), expected);
    EXPECT_NE(lines.Text().find("2026.\xe9\xe1"), std::string::npos);
  }
  TTable empty;
  TStringList none;
  // A table with no rows stores empty text, not a lone line end.
  StoreMergedLines(empty, none);
  EXPECT_EQ(none.Text(), "");
}

// The merged file's lines are cut from each record's line at once; they
// must be the bytes the table's cells give one by one, for lines of every
// length (ending anywhere inside or past the fields, at the very end of the
// text), bytes around the trimmed range (control bytes, spaces, bytes of 128
// and above), and replaced cells of every kind.
TEST(KarvonJoin, LinesCutAtOnceAreTheCellsJoined) {
  // Blanks are listed three times so trimmed edges come up often; NUL, control bytes, DEL and
  // bytes of 128 and above test what trimming leaves alone.
  const char alphabet[] = {' ', ' ', ' ', '\t',   '\0',   '\x1f', '!',    '0',   '7',
                           'a', 'Z', ',', '\x7f', '\x80', '\xa0', '\xe9', '\xff'};
  std::uint32_t seed = 12345;
  // A fixed-seed linear congruential generator makes every run the same. The top 24 bits are taken
  // and reduced into the range 0 to below-1.
  const auto next = [&seed](std::uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  std::string text;
  for (int row = 0; row < 2000; ++row) {
    // Lengths around every field's edges and past the reach of the fields.
    const std::size_t length = row < 150 ? static_cast<std::size_t>(row) : next(150);
    for (std::size_t i = 0; i < length; ++i) text += alphabet[next(sizeof alphabet)];
    // The last line has no line end and so stops at the very end of the text; the rows in between
    // mix LF and CRLF.
    if (row + 1 < 2000) text += next(2) == 0 ? "\n" : "\r\n";
  }
  TTable table;
  Load(table, text);
  ASSERT_EQ(table.Count(), 2000);
  // Replaced cells: the weight, the caption, and gsorszam, which is trimmed
  // again when joined; short texts and ones longer than their columns.
  const std::string replacements[] = {"", " 012,5 ", "\xe9", std::string(30, 'w') + " "};
  // Every seventh row gets a new weight. Of those, rows that are also multiples of 3 get a new
  // gsorszam and multiples of 5 a new caption.
  for (std::int64_t row = 0; row < table.Count(); row += 7) {
    table.SetSubItem(row, kSulySubItem, replacements[next(4)]);
    if (row % 3 == 0) table.SetSubItem(row, SubItemOf(kFieldGsorszam), replacements[next(4)]);
    if (row % 5 == 0) table.SetCaption(row, replacements[next(4)]);
  }

  TStringList lines;
  StoreMergedLines(table, lines);
  std::string expected;
  for (std::int64_t row = 0; row < table.Count(); ++row) {
    for (std::size_t f = 0; f < kKarvonFieldCount; ++f) {
      const std::string_view cell =
          f == 0 ? table.Caption(row) : table.SubItem(row, static_cast<std::int64_t>(f) - 1);
      // The expected text comes from the field table itself: fields marked trimmedOnJoin are
      // trimmed, and each is followed by its tabsAfter tabs.
      expected += kKarvonFields[f].trimmedOnJoin ? Trim(cell) : cell;
      expected.append(static_cast<std::size_t>(kKarvonFields[f].tabsAfter), '\t');
    }
    expected += "\r\n";
  }
  EXPECT_TRUE(lines.Text() == expected);
  EXPECT_NE(expected.find("\t012,5\t"), std::string::npos)
      << "gsorszam trimmed again as it is joined";
}

TEST(KarvonFile, AppendsToRowsThereAndKeepsThemOnAReadError) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("k.txt"));
  const std::string a = KarvonLine("0000042", "012,5");
  const std::string b = KarvonLine("0000043", "7");
  WriteBytes(path, a + "\r\n" + b + "\r\n");
  TTable table;
  LoadKarvonFile(path, table);
  // Loading into a table that has rows appends, so rows 2 and 3 repeat a and b.
  LoadKarvonFile(path, table);  // a table with rows keeps them
  ASSERT_EQ(table.Count(), 4);
  EXPECT_EQ(table.SubItem(3, kBsorszSubItem), "0000043");
  EXPECT_EQ(table.SubItem(2, kSulySubItem), "012,5");

  TTable partial;
  TFailingFileIo disk;
  // The read fails after a's bytes, its CRLF and three bytes of b, so only row a is complete.
  disk.readFailsAfter = static_cast<std::int64_t>(a.size() + 5);
  EXPECT_THROW(LoadKarvonFile(FileNameBytes(path), partial, &disk), EInOutError);
  ASSERT_EQ(partial.Count(), 1) << "the rows read before the error stay";
  EXPECT_EQ(partial.SubItem(0, kBsorszSubItem), "0000042");
  // The table must leave its updating state even though the load threw.
  EXPECT_FALSE(partial.IsUpdating());
}

}  // namespace
