/*
 * Tests that a TTableModel over a TTable follows the table's rows through single appends, a
 * batched update and a clear. It also checks that cells show their bytes decoded as UTF-8, that a
 * caption edit goes back into the table as bytes, and that re-entering a caption's shown text
 * keeps bytes that do not decode.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "support/TestFiles.h"
#include "weights/WeightCsv.h"
#include "widgets/TableModel.h"

namespace {

TEST(TableModel, FollowsTheTableThroughEveryKindOfChange) {
  TTable table;
  TTableModel model(table);
  // Fatal mode stops the test at the first inconsistent model signal or index, so each change
  // below is also checked against the item-model rules.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.SetColumnCaptions({QStringLiteral("0"), QStringLiteral("1."), QStringLiteral("2.")});
  model.SetCaptionEditable(true);
  AppendWeightText(TextOf("a;b"), table);
  EXPECT_EQ(model.rowCount(), 1);
  table.BeginUpdate();
  for (int i = 0; i < 100; ++i) AppendWeightText(TextOf("a"), table);
  table.EndUpdate();
  // 1 row from the first append plus 100 from the batch; the count is read only after EndUpdate.
  EXPECT_EQ(model.rowCount(), 101);
  EXPECT_EQ(model.index(5, 2).data().toString(), QString()) << "a cell the row lacks shows empty";
  // A Latin-2 byte shows as a replacement character, also at a cell's end.
  table.SetSubItem(0, 1, "Gy\xf5r\xe9");
  EXPECT_EQ(model.index(0, 2).data().toString(), QStringLiteral("Gy\uFFFDr\uFFFD"));
  EXPECT_TRUE(model.setData(model.index(0, 0), QStringLiteral("é"), Qt::EditRole));
  // The caption holds the edit's UTF-8 bytes.
  EXPECT_EQ(table.Caption(0), "\xc3\xa9");
  // SetCaptionEditable opens column 0 to edits; column 1 stays read-only.
  EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
  table.Clear();
  EXPECT_EQ(model.rowCount(), 0);
}

TEST(TableModel, UnchangedEditKeepsTheBytes) {
  TTable table;
  TTableModel model(table);
  model.SetColumnCaptions({QStringLiteral("1")});
  model.SetCaptionEditable(true);
  AppendWeightText(TextOf("\xe1\xff"), table);
  EXPECT_TRUE(model.setData(model.index(0, 0), model.index(0, 0).data(), Qt::EditRole));
  EXPECT_EQ(table.Caption(0), "\xe1\xff");
  EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("\uFFFD\uFFFD"));
  // A byte-order mark stays visible, and a cell decodes on its own.
  table.SetCaption(0, "\xef\xbb\xbfx");
  EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("\uFEFFx"));
}

}  // namespace
