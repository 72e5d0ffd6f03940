/*
 * Drives the result tables of a real main window with mouse and key events and checks what an
 * operator would then see, copy, delete or export. Most tests open the window, report rows through
 * the fixture, act on the table or its filter box, and read the outcome back through the table's
 * model. Row positions are therefore those of the view as sorted and filtered at that moment.
 * Message boxes, answers to questions and opened addresses go through the fixture's desktop_,
 * while copied text is read from the application clipboard, which is cleared before each copy so
 * that old text cannot pass for new.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "store/sqlite_result_tables.h"
#include "ui/column_sizer.h"
#include "ui/maps_tab.h"
#include "ui/outcome_colours.h"
#include "ui/result_table.h"
#include "ui/stored_rows_model.h"
#include "ui/website_tab.h"
#include "window_fixture.h"

namespace ft::test {
namespace {

// Positions in the leads table as shown, counted from zero with the outcome first. They must
// follow the order in which that table lists its columns. The outcome column is also the first one
// of the scan table, so the scan test shares this constant.
constexpr int OUTCOME_COLUMN = 0;
constexpr int NAME_COLUMN = 1;
constexpr int WEBSITE_COLUMN = 5;
constexpr int RATING_COLUMN = 9;
// An upper limit in milliseconds for conditions that are polled: a condition that holds sooner
// ends the wait at once, so a generous value costs time only when a test fails.
constexpr int WAIT_MS = 10000;

// Fills only the fields a test cares about. The listing address is not set here, yet the copy test
// expects a numbered one in each row, so it is filled in on the way to the store.
Lead lead(const std::string& name, const std::string& rating = "", const std::string& website = "") {
  Lead lead;
  lead.name = name;
  lead.rating = rating;
  lead.website = website;
  return lead;
}

// Reads through the table's own model, so the texts come in the order shown and without the rows a
// filter hides.
QStringList shown_column(const ResultTable* table, int column) {
  QStringList texts;
  for (int row = 0; row < table->model()->rowCount(); ++row)
    texts << table->model()->index(row, column).data().toString();
  return texts;
}

// The counterpart of shown_column: these rows come in arrival order with neither sort nor filter
// applied, so comparing the two tells a change of view from a change of data.
QStringList exported_names(MapsTab& tab) {
  QStringList names;
  for (const auto& record : tab.visible_google_leads()) names << QString::fromStdString(record.text("name"));
  return names;
}

// Tests that use window_ call leads_table() first, because that is where the window is opened.
class ResultTables : public WindowTest {
 protected:
  ResultTable* leads_table() {
    auto& window = open_window();
    window.show();
    // Clicks and cell rectangles need a window that is really on screen and laid out. EXPECT is
    // used because ASSERT cannot appear in a function that returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    return window.findChild<ResultTable*>("leads_table");
  }

  void click_header(ResultTable* table, int column) {
    QHeaderView* header = table->horizontalHeader();
    // The middle of a section keeps clear of its edges, where a press would start a resize instead
    // of a sort. A section at x 100 that is 80 wide is clicked at x 140. The event goes to the
    // viewport because that is the widget of a header view that receives the mouse.
    const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
  }

  // Opens the table's context menu on a row, notes which entries can be chosen and chooses one
  // (none when the text is empty) the way the operator does, with the keyboard.
  QStringList use_context_menu(ResultTable* table, int row, const QString& choice) {
    QStringList enabled;
    // The timer is queued before the event is sent because the menu holds up sendEvent until it
    // closes, so only work already queued can act on it. This also keeps the captured references
    // valid: the lambda runs before the function returns.
    QTimer::singleShot(0, table, [&] {
      auto* menu = table->findChild<QMenu*>();
      if (!menu) return;
      QAction* chosen = nullptr;
      for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        if (action->isEnabled()) enabled << action->text();
        // A disabled entry is not taken even when its text matches, so asking for one ends like an
        // empty choice, with the menu closed and nothing triggered.
        if (action->text() == choice && action->isEnabled()) chosen = action;
      }
      // The menu has to be closed when nothing is chosen, or the call that opened it would not
      // return.
      if (!chosen) {
        menu->close();
        return;
      }
      // Return triggers the active entry, so the entry must be made active first.
      menu->setActiveAction(chosen);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    // The event carries the same point twice, in viewport coordinates to find the row and in
    // screen coordinates to place the menu.
    const QPoint inside = table->visualRect(table->model()->index(row, NAME_COLUMN)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, inside, table->viewport()->mapToGlobal(inside));
    QApplication::sendEvent(table->viewport(), &event);
    return enabled;
  }
};

// The store indexes the columns the tables show: a column shown but not indexed would filter and
// sort a large table by reading every row.
TEST_F(ResultTables, EveryTableShowsTheColumnsTheStoreIndexesForItsFilterAndSort) {
  auto& window = open_window();
  const std::pair<const char*, StoredTable> tables[] = {{"leads_table", StoredTable::leads},
                                                        {"scan_table", StoredTable::website_scans},
                                                        {"directory_table", StoredTable::directory_leads}};
  // Pairs the object name of each table widget with the stored table behind it. The name is put in
  // the trace so that a failure tells which table differs.
  for (const auto& [name, stored] : tables) {
    SCOPED_TRACE(name);
    auto* table = window.findChild<ResultTable*>(name);
    ASSERT_NE(table, nullptr);
    // Both lists are sorted before they are compared, so the order of columns does not matter,
    // while a field missing on either side or listed twice still fails.
    auto shown = table->rows()->exported_fields();
    const auto indexed = shown_fields(stored);
    std::vector<std::string> expected(indexed.begin(), indexed.end());
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
  }
}

TEST_F(ResultTables, AHeaderClickSortsUpThenDownThenBackToArrivalOrderWithoutTouchingTheRows) {
  ResultTable* table = leads_table();
  auto& maps = window_->maps_tab();
  // Arrival, name and rating order all differ for these rows, so one cannot be mistaken for
  // another. Compared as text, "10" would also come before "4.5" and "9".
  for (const auto& [name, rating] : {std::pair("bravo", "9"), {"Alpha", "10"}, {"charlie", "4.5"}}) {
    report_lead(lead(name, rating));
  }

  click_header(table, NAME_COLUMN);
  EXPECT_EQ(shown_column(table, NAME_COLUMN), QStringList({"Alpha", "bravo", "charlie"}));
  EXPECT_TRUE(table->selectionModel()->selectedIndexes().isEmpty()) << "a header click selects nothing";
  // A row arriving while sorted takes its place in the order.
  report_lead(lead("Beta", "5"));
  EXPECT_EQ(shown_column(table, NAME_COLUMN), QStringList({"Alpha", "Beta", "bravo", "charlie"}));
  // The second click on the same header reverses the order, and the row that arrived while the
  // table was sorted is reversed with the others.
  click_header(table, NAME_COLUMN);
  EXPECT_EQ(shown_column(table, NAME_COLUMN), QStringList({"charlie", "bravo", "Beta", "Alpha"}));
  // The third click removes the sort. Beta comes last because it arrived last, although it was
  // first shown in second place.
  click_header(table, NAME_COLUMN);
  EXPECT_EQ(shown_column(table, NAME_COLUMN), QStringList({"bravo", "Alpha", "charlie", "Beta"}));

  // Numbers sort by value.
  click_header(table, RATING_COLUMN);
  EXPECT_EQ(shown_column(table, RATING_COLUMN), QStringList({"4.5", "5", "9", "10"}));
  // The table is still sorted by rating here, yet the rows to export keep their arrival order.
  EXPECT_EQ(exported_names(maps), QStringList({"bravo", "Alpha", "charlie", "Beta"}));
}

TEST_F(ResultTables, TheFilterBoxHidesRowsWithoutTheTextWhileEveryRowIsStillExported) {
  ResultTable* table = leads_table();
  auto& maps = window_->maps_tab();
  report_lead(lead("Acme Plumbing", "", "https://acme.example"));
  report_lead(lead("Ärzte Berlin"));
  report_lead(lead("Zeta Roofing", "", "https://zeta.example"));
  auto* filter = window_->findChild<QLineEdit*>("leads_table_filter");
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->placeholderText(), "Filter rows");

  // The cases run in turn on the same filter box. The last one is an empty text that brings all
  // three rows back, which the count of "3 of 3 rows" further down relies on.
  const struct {
    const char* typed;
    QStringList shown;
  } cases[] = {
      {"ACME", {"Acme Plumbing"}}, {"zeta.EXAMPLE", {"Zeta Roofing"}},  // any column
      {"ärzte", {"Ärzte Berlin"}},                                      // letters beyond ASCII in either case
      {"nothing like it", {}},     {"", {"Acme Plumbing", "Ärzte Berlin", "Zeta Roofing"}},
  };
  for (const auto& filtering : cases) {
    SCOPED_TRACE(filtering.typed);
    // The texts hold letters beyond ASCII, so they are converted from UTF-8 explicitly.
    filter->setText(QString::fromUtf8(filtering.typed));
    // Setting the text alone is given time to take effect, so the rows are polled for. After
    // Return, further down, they are expected at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown_column(table, NAME_COLUMN) == filtering.shown; }, WAIT_MS))
        << shown_column(table, NAME_COLUMN).join(", ").toStdString();
  }

  auto* count = window_->findChild<QLabel*>("leads_table_count");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->text(), "3 of 3 rows");
  // Ctrl+F from the table reaches the filter box.
  table->setFocus();
  QTest::keyClick(table, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(filter->hasFocus());
  filter->clear();
  QTest::keyClicks(filter, "roof");
  QTest::keyClick(filter, Qt::Key_Return);
  EXPECT_EQ(shown_column(table, NAME_COLUMN), QStringList({"Zeta Roofing"}));
  EXPECT_EQ(count->text(), "1 of 3 rows");
  // Rows keep arriving behind the filter; the hidden ones are still rows of the table.
  report_lead(lead("Roofers United"));
  // "Roofers United" contains "roof" and "Bakery" does not, so the view grows from one row to two
  // while the table grows from three to five.
  report_lead(lead("Bakery"));
  EXPECT_EQ(shown_column(table, NAME_COLUMN), QStringList({"Zeta Roofing", "Roofers United"}));
  EXPECT_EQ(maps.row_count(), 5);
  EXPECT_EQ(count->text(), "2 of 5 rows");
  EXPECT_EQ(exported_names(maps),
            QStringList({"Acme Plumbing", "Ärzte Berlin", "Zeta Roofing", "Roofers United", "Bakery"}));
}

TEST_F(ResultTables, CtrlCCopiesTheSelectedRowsAsTabSeparatedLinesInTheOrderShown) {
  ResultTable* table = leads_table();
  // A tab ends a cell and a line break ends a row in the copied text, so a name holding both would
  // break the layout if copied as it is. Each is expected to become a space.
  Lead tabbed = lead("Tab\tand\nline", "4.5", "https://c.example");
  for (const Lead& row : {lead("Alpha", "5", "https://a.example"), lead("Bravo"), tabbed, lead("Delta")}) {
    report_lead(row);
  }
  click_header(table, RATING_COLUMN);  // 4.5, 5, then the rows without a rating as they came
  const QAbstractItemModel* shown = table->model();
  ASSERT_EQ(shown_column(table, NAME_COLUMN), QStringList({"Tab\tand\nline", "Alpha", "Bravo", "Delta"}));
  // A click followed by a Shift click selects the range of rows 0 to 2 as shown, which leaves
  // Delta out of the copy.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(shown->index(0, 0)).center());
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    table->visualRect(shown->index(2, 0)).center());
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);

  // After the rating: the review count, the listing address the lead was stored with, keyword, location.
  const auto after_rating = [](int listing) { return QString("\t\thttps://maps.example/place/%1\t\t").arg(listing); };
  // Empty cells keep their tabs so that columns line up: four tabs after the name stand for an
  // empty category, address and phone before the website, and Bravo has eight from its name to its
  // empty rating. The listing numbers run 3, 1, 2 because they follow arrival while the lines
  // follow the sort.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "saved\tTab and line\t\t\t\thttps://c.example\t\t\t\t4.5" + after_rating(3) + "\n" +
                "saved\tAlpha\t\t\t\thttps://a.example\t\t\t\t5" + after_rating(1) + "\n" +
                "saved\tBravo\t\t\t\t\t\t\t\t" + after_rating(2) + "\n");
  // Three line ends for three rows confirm that the line break inside the name added none.
  EXPECT_EQ(QGuiApplication::clipboard()->text().count('\n'), 3);
}

TEST_F(ResultTables, ACopiedCellThatASpreadsheetWouldRunAsAFormulaStaysText) {
  ResultTable* table = leads_table();
  // All three names start with a character that a spreadsheet can read as the start of a formula.
  // Those with "=" and "-" gain a leading apostrophe, while the one that looks like a phone number
  // stays as it is, so that numbers can be pasted unchanged.
  report_lead(lead("=HYPERLINK(\"https://x.example\")"));
  report_lead(lead("+1 212 555 0100"));
  report_lead(lead("-cmd|calc"));
  table->selectAll();
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);

  QStringList first_cells;
  for (const QString& line : QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts)) {
    // Equal start and end positions pick a single field, here the name. Field 0 of each line is
    // the outcome.
    first_cells << line.section('\t', NAME_COLUMN, NAME_COLUMN);
  }
  EXPECT_EQ(first_cells, QStringList({"'=HYPERLINK(\"https://x.example\")", "+1 212 555 0100", "'-cmd|calc"}));
}

TEST_F(ResultTables, CellsCannotBeEdited) {
  ResultTable* table = leads_table();
  report_lead(lead("Acme"));
  const QModelIndex cell = table->model()->index(0, NAME_COLUMN);
  // Double click, F2 and plain typing are the usual ways into an item view's editor, and all three
  // are tried. F2 and typing act on the current cell, so it is set before them.
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
  table->setCurrentIndex(cell);
  QTest::keyClick(table, Qt::Key_F2);
  QTest::keyClicks(table, "Renamed");
  // An item view creates its editors as children of the viewport, so a line edit there would mean
  // that editing had begun.
  EXPECT_TRUE(table->viewport()->findChildren<QLineEdit*>().isEmpty()) << "no editor opened";
  // The model itself must refuse the change too, so that the rule does not rest on the view's edit
  // settings alone.
  EXPECT_FALSE(table->model()->setData(cell, "Renamed"));
  EXPECT_EQ(cell.data().toString(), "Acme");
  EXPECT_EQ(exported_names(window_->maps_tab()), QStringList({"Acme"}));
}

TEST_F(ResultTables, TheContextMenuCopiesAndOpensOnlyWebAddressesThroughTheDesktop) {
  ResultTable* table = leads_table();
  // The rows cover a full web address, a bare host name, two other schemes and a plain file path.
  // An address that is empty or not for the web must leave its entry disabled. The expected texts
  // are in menu order, which is the order the helper collects them in.
  const struct {
    const char* website;
    const char* contact_page;
    QStringList enabled;
  } cases[] = {
      {"https://acme.example/",
       "https://acme.example/contact",
       {"Copy", "Copy with Headers", "Open website", "Open contact page", "Delete Selected Rows..."}},
      {"acme.example", "", {"Copy", "Copy with Headers", "Open website", "Delete Selected Rows..."}},
      {"javascript:alert(1)", "file:///etc/passwd", {"Copy", "Copy with Headers", "Delete Selected Rows..."}},
      {"", "/home/user/.bashrc", {"Copy", "Copy with Headers", "Delete Selected Rows..."}},
  };
  for (const auto& row : cases) {
    Lead listed = lead(row.website);
    listed.website = row.website;
    listed.contact_page = row.contact_page;
    report_lead(listed);
  }
  // The table is neither sorted nor filtered, so row numbers match the positions in cases.
  for (int row = 0; row < int(std::size(cases)); ++row) {
    SCOPED_TRACE(cases[row].website);
    // An empty choice only opens and closes the menu, so no address may have been opened after
    // this loop.
    EXPECT_EQ(use_context_menu(table, row, ""), cases[row].enabled);
  }
  EXPECT_TRUE(desktop_.opened_urls.empty());

  EXPECT_EQ(use_context_menu(table, 0, "Open contact page").size(), 5);
  EXPECT_EQ(use_context_menu(table, 1, "Open website").size(), 4);
  EXPECT_EQ(desktop_.opened_urls, (std::vector<QString>{"https://acme.example/contact", "http://acme.example"}));

  QGuiApplication::clipboard()->clear();
  use_context_menu(table, 0, "Copy");
  // A lead with a contact page reads "enriched" here, while the leads in the Ctrl+C test that have
  // only a website read "saved". No row was selected by the test, so Copy works on the row the
  // menu was opened on.
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("enriched\thttps://acme.example/\t"))
      << QGuiApplication::clipboard()->text().toStdString();
}

TEST_F(ResultTables, CopyWithHeadersPutsTheColumnTitlesFirst) {
  ResultTable* table = leads_table();
  report_lead(lead("Acme", "4.5"));
  table->selectAll();
  QGuiApplication::clipboard()->clear();
  use_context_menu(table, 0, "Copy with Headers");
  const QStringList lines = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
  // An ASSERT, because both lines are indexed below. Empty parts were skipped, so the line end
  // after the last row does not count as a third line.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("Outcome\tName\tCategory\tAddress\t")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith("saved\tAcme\t")) << lines[1].toStdString();
}

TEST_F(ResultTables, DeletingRowsAsksWithTheirCountAndRemovesThemFromTheStore) {
  ResultTable* table = leads_table();
  for (const char* name : {"Keep", "Junk", "Also junk"}) report_lead(lead(name));
  const QAbstractItemModel* shown = table->model();
  // Selects "Junk" and "Also junk". Nothing selects them again after the cancelled question, so
  // the deletion from the menu also relies on the selection surviving it.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(shown->index(1, 0)).center());
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    table->visualRect(shown->index(2, 0)).center());

  // The first attempt is refused to show that the question comes before any change. The desktop
  // keeps each box and the label of the action it offered, so both can be read afterwards.
  desktop_.answer_yes = false;
  QTest::keyClick(table, Qt::Key_Delete);
  ASSERT_FALSE(desktop_.boxes.empty());
  EXPECT_EQ(desktop_.last_box().kind, "question");
  EXPECT_EQ(desktop_.last_box().text, "Delete 2 rows? They are removed from the database and cannot be restored.");
  EXPECT_EQ(desktop_.offered_actions.back(), "Delete 2 rows");
  EXPECT_EQ(shown_column(table, NAME_COLUMN), QStringList({"Keep", "Junk", "Also junk"})) << "cancelled";

  desktop_.answer_yes = true;
  use_context_menu(table, 1, "Delete Selected Rows...");
  EXPECT_EQ(shown_column(table, NAME_COLUMN), QStringList({"Keep"}));
  // The store is read as well as the table, since a row that was only hidden from view would
  // satisfy the check above.
  ASSERT_EQ(window_->db().get_leads().size(), 1u);
  EXPECT_EQ(window_->db().get_leads()[0].text("name"), "Keep");

  // One row is one row.
  table->selectAll();
  desktop_.answer_yes = false;
  QTest::keyClick(table, Qt::Key_Delete);
  EXPECT_EQ(desktop_.offered_actions.back(), "Delete 1 row");
}

// True when the empty part of the table below its rows has something drawn on it.
bool text_drawn_on(ResultTable* table) {
  const QImage drawn = table->viewport()->grab().toImage();
  // A pixel near the bottom left corner gives the background colour. It must lie below the rows
  // and away from the hint, otherwise the comparison has no meaning.
  const QColor blank = drawn.pixelColor(2, drawn.height() - 3);
  for (int y = drawn.height() / 3; y < drawn.height() * 2 / 3; ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      if (drawn.pixelColor(x, y) != blank) return true;
    }
  }
  return false;
}

TEST_F(ResultTables, AnEmptyTableSaysHowToFillItAndAFilterThatHidesEveryRowSaysSo) {
  ResultTable* table = leads_table();
  EXPECT_EQ(table->shown_hint(), "Enter a keyword and a location, then press Start.");
  EXPECT_TRUE(text_drawn_on(table));
  EXPECT_EQ(window_->findChild<ResultTable*>("scan_table")->shown_hint(),
            "Press Upload File to pick a list of websites");
  report_lead(lead("Acme"));
  EXPECT_EQ(table->shown_hint(), "");
  // The filter is set on the model directly, so no typing delay stands between this line and the
  // hint.
  table->rows()->set_filter_text("nothing like it");
  EXPECT_EQ(table->shown_hint(), "No rows match the filter.");
  EXPECT_TRUE(text_drawn_on(table));
}

TEST_F(ResultTables, NewRowsScrollIntoViewOnlyWhileTheViewIsAtItsBottom) {
  ResultTable* table = leads_table();
  for (int i = 0; i < 60; ++i) report_lead(lead("Lead " + std::to_string(i)));
  QScrollBar* bar = table->verticalScrollBar();
  // Without enough rows to scroll, value and maximum would both be 0 and the checks below would
  // pass without testing anything.
  ASSERT_GT(bar->maximum(), 0);
  table->scrollToBottom();
  report_lead(lead("Newest"));
  EXPECT_EQ(bar->value(), bar->maximum());
  bar->setValue(0);
  report_lead(lead("Newer still"));
  EXPECT_EQ(bar->value(), 0) << "a reader further up keeps their place";
}

TEST_F(ResultTables, ColumnsFitTheirTextsUpToAMaximumAndKeepAWidthTheOperatorChose) {
  ResultTable* table = leads_table();
  QHeaderView* header = table->horizontalHeader();
  // With 428 characters the address is wider than the largest column allowed, so its column must
  // stop exactly at the maximum.
  const std::string long_address = "https://www.example.com/" + std::string(400, 'a') + "/end";
  report_lead(lead("Acme Plumbing and Heating of Greater Manchester", "4.5", long_address));

  // Measured in the table's own font, so the expectation holds for whatever font is in use. The
  // column has to be wider than the bare text because a cell also has margins.
  const int name_width = table->fontMetrics().horizontalAdvance("Acme Plumbing and Heating of Greater Manchester");
  EXPECT_GT(header->sectionSize(NAME_COLUMN), name_width);
  EXPECT_LT(header->sectionSize(NAME_COLUMN), ColumnSizer::MAX_WIDTH);
  EXPECT_EQ(header->sectionSize(WEBSITE_COLUMN), ColumnSizer::MAX_WIDTH);
  EXPECT_LT(header->sectionSize(RATING_COLUMN), 100) << "a short column narrower than the default";
  // Cutting the middle keeps both the host and the end of a long address readable, and the tooltip
  // gives the whole text.
  EXPECT_EQ(table->textElideMode(), Qt::ElideMiddle);
  EXPECT_EQ(table->model()->index(0, WEBSITE_COLUMN).data(Qt::ToolTipRole).toString().toStdString(), long_address);

  // Resizing the section stands for the operator dragging its edge. The next row would widen both
  // columns, but only the rating column may still grow.
  header->resizeSection(NAME_COLUMN, 90);
  const int rating_width = header->sectionSize(RATING_COLUMN);
  report_lead(lead("An even longer name that would have widened the name column further", "123456789.123456"));
  EXPECT_EQ(header->sectionSize(NAME_COLUMN), 90);
  EXPECT_GT(header->sectionSize(RATING_COLUMN), rating_width);
}

}  // namespace
}  // namespace ft::test

namespace ft::test {
namespace {

// Fills the row by position, so the order of fields in ScanRow matters. The two empty texts are
// the fields between phone and status.
ScanRow scan(const std::string& website, const std::string& email, const std::string& phone,
             const std::string& status) {
  return {website, email, phone, "", "", status};
}

// The outcome is the cell's text, for screen readers and for the colour-blind, and its colour
// is painted behind it; the full status keeps a column wide enough to read it whole.
TEST_F(ResultTables, EachScanRowLeadsWithItsOutcomeInWordsAndColourSortableAndFilterable) {
  const std::string refused =
      "Failed: Failed to connect to down.example port 443 after 20 ms: Couldn't connect to server";
  // The rows are saved before the window opens, so they are read from the store rather than
  // reported. They yield one of each outcome: an e-mail, a failure, a phone number without an
  // e-mail, and neither.
  for (const ScanRow& row :
       {scan("https://mail.example", "a@mail.example", "", "Contacts found (2 pages scanned)"),
        scan("https://down.example", "", "", refused), scan("https://call.example", "", "555 0100", "Contacts found"),
        scan("https://quiet.example", "", "", "No contacts found")}) {
    store().save_website_scan(row);
  }
  auto& window = open_window();
  window.resize(900, 700);  // too narrow for every column at its width
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The table must be on the current tab, and pending layout events handled, before its cells have
  // the rectangles and the painting that are examined below.
  window.findChild<QTabWidget*>()->setCurrentWidget(&window.website_tab());
  auto* table = window.findChild<ResultTable*>("scan_table");
  ASSERT_NE(table, nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(shown_column(table, OUTCOME_COLUMN),
            QStringList({"found e-mail", "failed", "phone only", "nothing found"}));

  const QImage painted = table->viewport()->grab().toImage();
  const auto background_at = [&](int row) {
    const QRect cell = table->visualRect(table->model()->index(row, OUTCOME_COLUMN));
    // Cell rectangles are in logical pixels but the grabbed image is in device pixels. At a ratio
    // of 2, the logical point (97, 3) is the image pixel (194, 6).
    const qreal scale = painted.devicePixelRatio();
    // Three pixels in from the top right corner the sample shows the cell's background rather than
    // its text or its border.
    return painted.pixelColor(QPoint(int((cell.right() - 3) * scale), int((cell.top() + 3) * scale)));
  };
  for (const auto& [row, outcome] : {std::pair(0, "found e-mail"), {1, "failed"}, {2, "phone only"}}) {
    SCOPED_TRACE(outcome);
    EXPECT_EQ(background_at(row), *outcome_background(outcome));
  }
  // Comparing two rows with each other guards against a table that paints one colour for every
  // outcome.
  EXPECT_NE(background_at(0), background_at(1));

  constexpr int STATUS_COLUMN = 6;
  const QString status = QString::fromStdString(refused);
  EXPECT_EQ(table->model()->index(1, STATUS_COLUMN).data(Qt::ToolTipRole).toString(), status);
  // The status column has to fit the whole text even in a window too narrow for all columns.
  EXPECT_GE(table->horizontalHeader()->sectionSize(STATUS_COLUMN), table->fontMetrics().horizontalAdvance(status))
      << "the status is read whole";

  click_header(table, OUTCOME_COLUMN);
  EXPECT_EQ(shown_column(table, OUTCOME_COLUMN),
            QStringList({"failed", "found e-mail", "nothing found", "phone only"}));
  auto* filter = window.findChild<QLineEdit*>("scan_table_filter");
  // None of the row's stored fields contains "phone only", so a match shows that the filter also
  // looks at the outcome shown in the first column.
  filter->setText("phone only");
  QTest::keyClick(filter, Qt::Key_Return);
  EXPECT_EQ(shown_column(table, OUTCOME_COLUMN + 1), QStringList({"https://call.example"}));

  // Above the table the outcomes are counted over the table's rows, whatever the filter shows.
  auto* outcomes = window.findChild<QLabel*>("scan_table_outcomes");
  ASSERT_NE(outcomes, nullptr);
  EXPECT_EQ(outcomes->text(), "1 found e-mail, 1 phone only, 1 nothing found, 1 failed");
  report_scan(scan("https://late.example", "", "", "Failed: Timed out"));
  // This website moves from "found e-mail" to "nothing found", so the first count drops out at
  // zero and the other becomes two. With the new failure there are five rows, of which the filter
  // still shows one.
  report_scan(scan("https://mail.example", "", "", "No contacts found"));  // scanned again, replaced
  EXPECT_EQ(outcomes->text(), "1 phone only, 2 nothing found, 2 failed");
  EXPECT_EQ(window.findChild<QLabel*>("scan_table_count")->text(), "1 of 5 rows");
}

}  // namespace
}  // namespace ft::test

namespace ft::test {
namespace {

// Reads in binary so that the leading bytes and line ends are compared exactly as written. A file
// that cannot be opened gives an empty text.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ResultTables, ExportShownRowsWritesTheRowsTheTableShowsInItsOrder) {
  ResultTable* table = leads_table();
  for (const auto& [name, rating] : {std::pair("Bravo Roofing", "9"), {"Alpha Roofing", "10"}, {"Bakery", "4.5"}}) {
    report_lead(lead(name, rating));
  }
  auto* button = window_->findChild<QPushButton*>("leads_shown_btn");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Export shown rows");
  auto* filter = window_->findChild<QLineEdit*>("leads_table_filter");
  filter->setText("roofing");
  // Return applies the filter at once, so the header click then sorts only the rows that pass it.
  // Sorting by value puts 9 before 10.
  QTest::keyClick(filter, Qt::Key_Return);
  click_header(table, RATING_COLUMN);
  ASSERT_EQ(shown_column(table, NAME_COLUMN), QStringList({"Bravo Roofing", "Alpha Roofing"}));

  const QList<QAction*> formats = button->menu()->actions();
  ASSERT_EQ(formats.size(), 2);
  EXPECT_EQ(formats[0]->text(), "CSV");
  EXPECT_EQ(formats[1]->text(), "Excel");
  // The entry is triggered directly, without opening the button's menu, so no event loop of a menu
  // has to be handled.
  formats[0]->trigger();
  ASSERT_EQ(desktop_.last_box().title, "Export complete");
  // The box gives the file's path after its first line, so everything past the first line break is
  // taken.
  const std::string written = desktop_.last_box().text.section('\n', 1).toStdString();
  EXPECT_NE(written.find("google_leads_shown_"), std::string::npos) << written;
  const std::string csv = file_text(written);
  // The file starts with the three bytes of the UTF-8 byte order mark. A hex escape takes in every
  // hex digit that follows, so this literal works unsplit only because "name" does not begin with
  // one.
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "\xEF\xBB\xBFname,category,address,phone,website,email,contact_page,"
            "social_links,rating,review_count,maps_url,keyword,location")
      << "the stored fields, the outcome aside";
  EXPECT_NE(csv.find("Bravo Roofing"), std::string::npos);
  EXPECT_LT(csv.find("Bravo Roofing"), csv.find("Alpha Roofing")) << "in the order shown";
  EXPECT_EQ(csv.find("Bakery"), std::string::npos) << "a row the filter hides";
  formats[1]->trigger();
  EXPECT_EQ(desktop_.last_box().title, "Export complete");

  // With no row left to show, the export ends in a message and not in a "complete" box.
  filter->setText("nothing like it");
  QTest::keyClick(filter, Qt::Key_Return);
  formats[0]->trigger();
  EXPECT_EQ(desktop_.last_box().title, "Nothing to export");
}

}  // namespace
}  // namespace ft::test
