/*
 * Drives one Google Leads search at a time, from the inputs to a worker thread and back into the
 * table, log and progress bar. A start goes through prepare_start(), which resets the tab, and
 * only then hands the job to maps_thread_. The worker reports through signals: leads make the
 * model read the store, log lines also move the bar, and phases steer the Stop button.
 * on_maps_done() closes the cycle, returning the phase to "idle", freeing the thread handle and
 * asking the store again which run can be continued.
 */
#include "ui/maps_tab.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTime>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <optional>

#include "core/errors.h"
#include "jobs/job_limits.h"
#include "jobs/maps_job.h"
#include "jobs/maps_run.h"
#include "jobs/run_inputs.h"
#include "store/database_error.h"
#include "store/record_pages.h"
#include "store/run_queue.h"
#include "ui/desktop.h"
#include "ui/export_action.h"
#include "ui/job_progress_line.h"
#include "ui/job_settings.h"
#include "ui/job_shortcuts.h"
#include "ui/job_timer.h"
#include "ui/maps_area_inputs.h"
#include "ui/maps_queries_picker.h"
#include "ui/maps_runs.h"
#include "ui/result_table.h"
#include "ui/signals.h"
#include "ui/start_guard.h"
#include "ui/start_on_enter.h"
#include "ui/stored_rows_model.h"
#include "ui/styles.h"
#include "ui/widget_factory.h"

namespace ft {

namespace {

const std::vector<TableColumn> LEAD_COLUMNS{
    OUTCOME_COLUMN,
    {"Name", "name"},
    {"Category", "category"},
    {"Address", "address"},
    {"Phone", "phone"},
    {"Website", "website"},
    {"Email", "email"},
    {"Contact Page", "contact_page"},
    {"Social Links", "social_links"},
    {"Rating", "rating"},
    {"Reviews", "review_count"},
    {"Maps URL", "maps_url"},
    {"Keyword", "keyword"},
    {"Location", "location"},
};

QString plural_s(int count) { return count == 1 ? "" : "s"; }

// Gives "1 query" for 1 and "12 queries" for 12.
QString counted_queries(std::int64_t count) { return QString("%1 quer%2").arg(count).arg(count == 1 ? "y" : "ies"); }

}  // namespace

MapsTab::MapsTab(TabContext context, StopFlag& maps_stop_event, StopFlag& maps_extraction_stop_event, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), maps_stop_(maps_stop_event, maps_extraction_stop_event) {
  progress_ = new QProgressBar;
  progress_->setObjectName("progress");
  progress_->setRange(0, 100);
  progress_->setValue(0);
  maps_timer_ = new JobTimer(progress_, context_.job_settings.clock, this);
  maps_account_ = new QLabel;
  maps_account_->setObjectName("maps_account");
  maps_account_->setWordWrap(true);

  // The model must exist before build_button_row(), which hands it to the button that exports the
  // shown rows.
  model_ = new StoredRowsModel(LEAD_COLUMNS, StoredTable::leads, context_.pages, this);
  leads_table_ = make_result_table("leads_table", model_, context_.desktop);
  leads_table_->set_empty_hint("Enter a keyword and a location, then press Start.");

  log_box_ = new QPlainTextEdit;
  log_box_->setObjectName("log_box");
  log_box_->setReadOnly(true);
  log_box_->setMaximumHeight(150);

  auto* layout = new QVBoxLayout(this);
  // The search box is built before the button row, which uses its keyword and location fields and
  // the button of queries_.
  layout->addWidget(build_search_box());
  layout->addLayout(build_button_row());
  layout->addWidget(progress_);
  layout->addWidget(maps_account_);
  layout->addWidget(make_filter_box(leads_table_));
  // The operator draws the line between table and log; it is remembered with the inputs.
  auto* splitter = new QSplitter(Qt::Vertical);
  splitter->setObjectName("maps_splitter");
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(leads_table_);
  splitter->addWidget(log_box_);
  splitter->setStretchFactor(0, 1);
  // Until the operator draws the line, the table takes four parts of the height and the log one.
  splitter->setSizes({400, 100});
  layout->addWidget(splitter, 1);
  add_job_shortcuts(this, "start_btn", "stop_btn", "csv_btn", "xlsx_btn");
  // Needs maps_continue_ from the button row; it offers a run left unfinished by an earlier
  // session.
  refresh_run_offer();
}

QWidget* MapsTab::build_search_box() {
  auto* box = new QGroupBox("Google Leads Search");
  keyword_ = new QLineEdit;
  keyword_->setObjectName("keyword");
  keyword_->setPlaceholderText("Example: SEO agency");
  location_ = new QLineEdit;
  location_->setObjectName("location");
  location_->setPlaceholderText("Example: New York");
  max_results_ = new QSpinBox;
  max_results_->setObjectName("max_results");
  max_results_->setRange(1, MAX_LEADS_LIMIT);
  max_results_->setValue(DEFAULT_MAX_LEADS);
  enrich_ = new QCheckBox("Find public emails, phones, contact pages and social links from business websites");
  enrich_->setObjectName("enrich");
  enrich_->setChecked(true);

  auto* inputs = new QHBoxLayout;
  inputs->addWidget(new QLabel("Keyword"));
  inputs->addWidget(keyword_);
  inputs->addWidget(new QLabel("Location"));
  inputs->addWidget(location_);
  inputs->addWidget(new QLabel("Max Leads"));
  inputs->addWidget(max_results_);
  // The picker and the area inputs keep the pointers they are given here, so the three fields must
  // be created first. The area inputs also change the range of max_results_ whenever their box is
  // toggled.
  queries_ = new MapsQueriesPicker(context_.desktop, keyword_, location_, this);
  area_inputs_ = new MapsAreaInputs(max_results_, this);
  auto* layout = new QVBoxLayout(box);
  layout->addLayout(inputs);
  layout->addWidget(queries_->label());
  layout->addLayout(area_inputs_->row());
  layout->addWidget(enrich_);
  return box;
}

QLayout* MapsTab::build_button_row() {
  start_btn_ = make_button("start_btn", "Start", styles::PRIMARY_BUTTON);
  stop_btn_ = make_button("stop_btn", "Stop", styles::STOP_BUTTON);
  stop_btn_->setEnabled(false);
  resume_btn_ = make_button("resume_btn", "Resume Last Search", styles::PRIMARY_BUTTON);
  clear_maps_btn_ = make_button("clear_maps_btn", "Clear Results", styles::SECONDARY_BUTTON);
  maps_continue_ = make_button("maps_continue", "Continue Run", styles::PRIMARY_BUTTON);
  auto* all_leads_btn = make_button("all_leads_btn", "Show All Saved Leads", styles::SECONDARY_BUTTON);
  auto* csv_btn = make_button("csv_btn", "Export CSV", styles::PRIMARY_BUTTON);
  auto* xlsx_btn = make_button("xlsx_btn", "Export Excel", styles::PRIMARY_BUTTON);
  auto* shown_btn = make_export_shown_button(
      "leads_shown_btn", *model_,
      {context_.exports_dir, "google_leads_shown", "", "No Google leads are shown. Clear the filter or start a search.",
       [this](const QString& note) { log(note); }},
      context_.desktop, this);

  connect(start_btn_, &QPushButton::clicked, this, [this] { start_maps(); });
  start_on_enter({keyword_, location_}, start_btn_);
  // This button starts a new search from the inputs as they stand, just as Start does. Going on
  // with the pending items of a stored run is the work of continue_run().
  connect(resume_btn_, &QPushButton::clicked, this, [this] { start_maps(); });
  connect(maps_continue_, &QPushButton::clicked, this, [this] { continue_run(); });
  connect(stop_btn_, &QPushButton::clicked, this, [this] { stop_maps(); });
  // The operator's own clearing is logged; prepare_start() passes false and writes its own line
  // instead.
  connect(clear_maps_btn_, &QPushButton::clicked, this, [this] { clear_maps_results(true); });
  connect(all_leads_btn, &QPushButton::clicked, this, [this] { show_all_saved_leads(); });
  connect(csv_btn, &QPushButton::clicked, this, [this] { export_leads("csv"); });
  connect(xlsx_btn, &QPushButton::clicked, this, [this] { export_leads("xlsx"); });

  auto* row = new QHBoxLayout;
  for (auto* button :
       {start_btn_, queries_->button(), stop_btn_, resume_btn_, maps_continue_, clear_maps_btn_, all_leads_btn}) {
    row->addWidget(button);
  }
  row->addStretch();
  row->addWidget(csv_btn);
  row->addWidget(xlsx_btn);
  row->addWidget(shown_btn);
  return row;
}

// Every line shown here also goes to follow_extraction(), so the wording of the worker's progress
// lines matters: it is what moves the bar.
void MapsTab::log(const QString& message) {
  log_box_->appendPlainText("[" + QTime::currentTime().toString("HH:mm:ss") + "] " + message);
  follow_extraction(message);
}

void MapsTab::follow_extraction(const QString& line) {
  // Cell lines are followed in any phase and count the named cell as done: cell 3 of 12 puts the
  // bar at 3 * 100 / 12 = 25.
  if (const auto cells = cell_count_of(line.toStdString())) {
    maps_timer_->show_items(QString("Cell %1 of %2").arg(cells->current).arg(cells->total), cells->current,
                            cells->total, false);
    progress_->setValue(static_cast<int>(cells->current * 100 / cells->total));
    return;
  }
  const auto count = item_count_after(line.toStdString(), "Extracting ");
  // The phase test keeps a line with the same lead-in from moving the bar outside extraction.
  if (!count || maps_phase_ != "extracting") return;
  // The line announces an item that is only beginning, so the one before it is the last one done.
  // "Extracting 3 of 10" gives done = 2 and a bar at 20, while the text still names item 3.
  const std::size_t done = count->current - 1;
  maps_timer_->show_items(QString("Extracting %1 of %2").arg(count->current).arg(count->total), done, count->total,
                          false);
  progress_->setValue(static_cast<int>(done * 100 / count->total));
}

// Only a stored lead is reported, so the store holds it already.
void MapsTab::add_lead_row(const Lead&) { model_->take_new_rows(); }

void MapsTab::take_rows_saved_elsewhere() { model_->take_new_rows(); }

// The store refused this lead, so reading new rows would not bring it in; its row is made from the
// reported lead and the status instead.
void MapsTab::add_unsaved_lead_row(const Lead& lead, const QString& status) {
  model_->take_reported_row(to_record(ReportedLead{lead, status.toStdString()}));
}

// A boundary of 0 asks for the rows from the beginning, and the count returned is what the model
// then holds. A DatabaseError is not caught here, unlike in show_all_saved_leads().
std::size_t MapsTab::load_stored_leads() {
  model_->show_rows_after(0);
  return std::size_t(model_->rowCount());
}

// Returns true only when the table was really turned to new rows; prepare_start() relies on this
// to decide whether to announce a clean table.
bool MapsTab::clear_maps_results(bool log_message) {
  if (maps_thread_.is_running()) {
    context_.desktop.information(this, "Search running",
                                 "Please stop or wait for the current Google Leads search before clearing results.");
    return false;
  }
  // Counted before the boundary moves, because afterwards these rows are no longer in the model.
  const int removed = model_->rowCount();
  // The table turns to the rows of the next run; the stored leads stay, one click away.
  try {
    // With 240 as the latest id, the table starts empty and the next saved lead, with a higher id,
    // is the first to appear.
    model_->show_rows_after(context_.pages->latest_id(StoredTable::leads));
  } catch (const DatabaseError& error) {
    context_.desktop.warning(this, "Clear failed",
                             "The table could not be cleared: " + QString::fromUtf8(error.what()));
    return false;
  }
  progress_->setValue(0);
  if (log_message) {
    log(QString("Cleared %1 visible Google lead%2. Saved duplicate memory was kept.")
            .arg(removed)
            .arg(plural_s(removed)));
  }
  return true;
}

// Moves the boundary that clear_maps_results() set back to 0. It is not refused during a search,
// as it changes only what is shown.
void MapsTab::show_all_saved_leads() {
  try {
    model_->show_rows_after(0);
  } catch (const DatabaseError& error) {
    context_.desktop.warning(this, "Could not read leads",
                             "The saved leads could not be read: " + QString::fromUtf8(error.what()) +
                                 "\n\nClose any other program that uses the database and try again.");
  }
}

std::vector<Record> MapsTab::visible_google_leads() const { return model_->records(); }

// Takes the model's current records, so leads cleared from view are not exported until they are
// shown again. The extension is "csv" or "xlsx", from the two buttons.
void MapsTab::export_leads(const QString& extension) {
  export_with_feedback([this] { return visible_google_leads(); },
                       {context_.exports_dir, "google_leads_visible", extension,
                        "No Google leads are currently visible. Start a search or reload saved leads first.",
                        [this](const QString& note) { log(note); }},
                       context_.desktop, this);
}

// Every check that can refuse the start comes before prepare_start(), so a refusal leaves the
// table, the phase and the stop state untouched. Past the checks the search is tried as a stored
// run first, and goes ahead without one if that is not possible.
void MapsTab::start_maps() {
  const QString keyword = keyword_->text().trimmed();
  const QString location = location_->text().trimmed();
  // An area of the operator's own stands in for the location.
  if (keyword.isEmpty() || (location.isEmpty() && !area_inputs_->area_given())) {
    context_.desktop.warning(this, "Missing info", "Enter keyword and location.");
    return;
  }
  if (refuse_second_start(maps_thread_, context_.desktop, this, "A Google Leads extraction is already running.")) {
    return;
  }
  // The loaded queries are copied into the request, so clearing the keyword field later does not
  // change a search under way.
  MapsJobRequest request{keyword.toStdString(), location.toStdString(), max_results_->value(), enrich_->isChecked(),
                         queries_->queries()};
  request.cover_area = area_inputs_->cover();
  try {
    request.area = area_inputs_->area();
  } catch (const InvalidArgument& error) {
    context_.desktop.warning(this, "Invalid area", QString::fromStdString(error.what()));
    return;
  }
  // One typed area cannot serve a list of searches with different locations. Ticking the box with
  // the field left empty still works with loaded queries, since request.area is then unset.
  if (request.area && !request.queries.empty()) {
    context_.desktop.warning(this, "Invalid area",
                             "Loaded queries are each covered in the map's view of their own location; clear the "
                             "Area field to run them.");
    return;
  }
  const GoogleMapsScraper::Options& options = context_.job_settings.maps;
  // The run is written down before the first request, so a stopped or lost search can go on. A
  // store that refuses it still gets the search, as before runs were kept; so does an area run,
  // whose cells are not kept as items.
  std::optional<std::int64_t> run_id;
  std::string refusal;
  if (!request.cover_area) {
    try {
      // The file path is passed only when the searches came from a file; a single search gets an
      // empty path.
      run_id = create_maps_run(context_.db.run_queue(), request,
                               request.queries.empty() ? std::filesystem::path() : queries_->file(),
                               {options.origin, options.headless, false});
    } catch (const std::exception& error) {
      // No failure here stops the search: run_id stays empty, and the reason is logged once the
      // tab is prepared.
      refusal = error.what();
    }
  }
  if (run_id) {
    // A single search leaves request.queries empty, so only two or more loaded queries count as
    // several.
    prepare_start(request.queries.size() > 1, *run_id);
    start_run(*run_id, WantedItems::pending);
  } else {
    // Run id 0 stands for no stored run, and on_maps_done() then shows no account of one.
    prepare_start(request.queries.size() > 1, 0);
    if (!request.cover_area) {
      log("The store could not keep this search as a run, so it cannot be resumed: " + QString::fromStdString(refusal));
    }
    // The request and the options are copied into the job because this function returns while it
    // runs. The stop flags, store and signals are shared by reference and must outlive the thread,
    // which is why ~MainWindow() waits for the worker.
    maps_thread_.start(
        [request, &collection_stop = maps_stop_.collection_stop(), &extraction_stop = maps_stop_.extraction_stop(),
         &db = context_.db, &signals = context_.signals,
         options] { search_maps_unrecorded(request, collection_stop, extraction_stop, db, signals, options); });
  }
  // Makes the window remember the inputs. continue_run() does not emit it, since it takes its
  // searches from the store and not from the fields.
  Q_EMIT job_started();
}

void MapsTab::continue_run() {
  if (refuse_second_start(maps_thread_, context_.desktop, this, "A Google Leads extraction is already running.")) {
    return;
  }
  if (!run_offer_.unfinished) return;
  const RunSummary run = *run_offer_.unfinished;
  // What counts is the number of searches still pending, not the size of the run. Run 7 with 5 of
  // its 12 items pending is prepared as several and logged as "Continuing run 7: 5 of 12 queries
  // left to search...".
  prepare_start(run.pending > 1, run.id);
  log(QString("Continuing run %1: %2 of %3 left to search...")
          .arg(run.id)
          .arg(run.pending)
          .arg(counted_queries(run.items)));
  // The warning is only logged; the run goes on regardless.
  if (const auto warning = changed_list_warning(run)) log(QString::fromStdString(*warning));
  start_run(run.id, WantedItems::pending);
}

// Must run before maps_thread_.start(): clearing is refused while a job runs, and the latest
// stored id has to be taken before the new job saves its first lead, or that lead would fall
// behind the boundary and stay out of the table.
void MapsTab::prepare_start(bool several_queries, std::int64_t run_id) {
  maps_stop_.start(several_queries);
  // If clearing fails, the start still goes on, with the old rows left in view and no line about a
  // clean table.
  if (model_->rowCount() > 0 && clear_maps_results(false)) {
    log("Starting a new Google Leads batch with a clean results table. Previously saved leads are still used for "
        "duplicate checking.");
  }
  current_run_ = run_id;
  maps_account_->clear();
  // Set before update_continue_button() below, which disables Continue Run only once the phase is
  // no longer "idle".
  set_maps_phase("collecting");
  progress_->setValue(0);
  maps_timer_->start();
  for (auto* button : {start_btn_, resume_btn_, clear_maps_btn_}) button->setEnabled(false);
  stop_btn_->setEnabled(true);
  update_continue_button();
}

void MapsTab::start_run(std::int64_t run_id, WantedItems wanted) {
  // The id, the choice of items and the options travel by value; the rest is shared with the
  // window, as in start_maps().
  maps_thread_.start([run_id, wanted, &collection_stop = maps_stop_.collection_stop(),
                      &extraction_stop = maps_stop_.extraction_stop(), &db = context_.db, &signals = context_.signals,
                      options = context_.job_settings.maps] {
    search_maps_run(run_id, wanted, collection_stop, extraction_stop, db, signals, options);
  });
}

// Asks the store again, so it is called at construction and after a job ends;
// update_continue_button() alone is enough when only the phase has changed.
void MapsTab::refresh_run_offer() {
  run_offer_ = run_offer(context_.db, RunKind::maps);
  update_continue_button();
}

void MapsTab::update_continue_button() {
  // An unfinished run keeps the button visible during a job, but it can be pressed only when idle.
  maps_continue_->setVisible(run_offer_.unfinished.has_value());
  maps_continue_->setEnabled(run_offer_.unfinished && maps_phase_ == "idle");
}

void MapsTab::stop_maps() {
  // The first phase stopped decides nothing about the next: stopping collection still lets the
  // collected listings be extracted, while stopping extraction is the last stop there is, so the
  // button goes grey.
  if (maps_stop_.press() == StoppedPhase::extraction) {
    log("Detail extraction stop requested. Finishing the current listing and saving completed results...");
    stop_btn_->setEnabled(false);
    return;
  }
  // Stop stays enabled, so that the extraction that follows can be stopped too.
  log("Collection stop requested. Waiting for the current action, then processing all collected listings...");
}

// Reached both from prepare_start() and from the worker's phase signal. A name other than the two
// below still updates maps_phase_ and maps_stop_ but leaves the button as it is.
void MapsTab::set_maps_phase(const QString& phase) {
  maps_phase_ = phase.toStdString();
  maps_stop_.follow_phase(maps_phase_);
  if (phase == "collecting") {
    stop_btn_->setText("Stop collection");
  } else if (phase == "extracting") {
    stop_btn_->setText("Stop extraction");
    stop_btn_->setEnabled(true);
  }
}

void MapsTab::on_maps_done(const QString& message) {
  log(message);
  // The outcome arrives as text only, so this prefix is what tells a failed search from a finished
  // or stopped one and must match the job's wording.
  if (message.startsWith("Extraction failed: ")) {
    maps_timer_->stop_failed();
  } else {
    maps_timer_->stop();
    // The extraction count moved the bar; a stopped run ends at 0 as before the count was shown.
    progress_->setValue(maps_stop_.any_stop_pressed() ? 0 : 100);
  }
  // Has to precede refresh_run_offer() below, or Continue Run would appear disabled.
  maps_phase_ = "idle";
  stop_btn_->setText("Stop");
  for (auto* button : {start_btn_, resume_btn_, clear_maps_btn_}) button->setEnabled(true);
  stop_btn_->setEnabled(false);
  // The done signal is sent from inside the job, so the thread may not have marked itself ended
  // yet. Dropping the handle makes is_running() false at once, and a new start is not refused in
  // that short gap.
  maps_thread_.release();
  // For a search without a stored run the account stays blank, as prepare_start() left it.
  if (current_run_ != 0) maps_account_->setText(run_account_text(context_.db, current_run_));
  refresh_run_offer();
}

int MapsTab::row_count() const { return model_->rows_without_filter(); }

}  // namespace ft
