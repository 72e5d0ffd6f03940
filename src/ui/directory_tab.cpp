/*
 * Builds the tab that starts, follows and stops a directory scan and shows its stored rows. The
 * selections produce a results address, and starting packs that address and the other inputs into
 * a request that a worker thread runs. The worker holds no widget: it emits signals and watches
 * the shared stop flag, while the tab's own methods update the progress bar, status line and
 * table. set_directory_running switches the inputs between the idle and running states, and
 * on_directory_done must be called at the end of a run to bring the tab back to idle.
 */
#include "ui/directory_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/errors.h"
#include "directory/catalogue.h"
#include "jobs/directory_scan_address.h"
#include "jobs/directory_scan_job.h"
#include "jobs/job_limits.h"
#include "store/database.h"
#include "ui/desktop.h"
#include "ui/export_action.h"
#include "ui/job_settings.h"
#include "ui/job_shortcuts.h"
#include "ui/job_timer.h"
#include "ui/result_table.h"
#include "ui/signals.h"
#include "ui/start_guard.h"
#include "ui/start_on_enter.h"
#include "ui/stored_rows_model.h"
#include "ui/styles.h"
#include "ui/widget_factory.h"

namespace ft {

namespace {

// Each pair is a heading and the record field shown under it, in the table's order from left to
// right.
const std::vector<TableColumn> DIRECTORY_COLUMNS{
    OUTCOME_COLUMN,
    {"Company", "name"},
    {"Directory", "provider"},
    {"Category", "category"},
    {"Address", "address"},
    {"Phone", "phone"},
    {"Website", "website"},
    {"Email", "email"},
    {"Contact Page", "contact_page"},
    {"Social Links", "social_links"},
    {"Listing URL", "source_url"},
    {"Status", "status"},
};

// The directory worker: runs on its own thread and reaches the window only through the signals.
void scan_directory(const DirectoryScanRequest& request, const StopFlag& stop, const Database& db, Signals& signals,
                    const DirectoryScanOptions& options) {
  // The callbacks hold signals by reference, which is enough because run_directory_scan is given
  // them for this call only. Texts become QString here, so a receiver gets its own copy and not a
  // reference to the worker's string.
  JobCallbacks<DirectoryRow> callbacks;
  callbacks.result = [&signals](const DirectoryRow& row) { Q_EMIT signals.directory(row); };
  callbacks.progress = [&signals](int percent) { Q_EMIT signals.directory_progress(percent); };
  callbacks.log = [&signals](const std::string& text) { Q_EMIT signals.directory_log(QString::fromStdString(text)); };
  callbacks.done = [&signals](const std::string& message) {
    Q_EMIT signals.directory_done(QString::fromStdString(message));
  };
  run_directory_scan(request, stop, db, callbacks, options);
}

}  // namespace

// The order of construction matters: the timer needs the progress bar, the table and the
// shown-rows export need the model, and the URL preview writes to the status label, so each is
// made before its user.
DirectoryTab::DirectoryTab(TabContext context, StopFlag& directory_stop_event, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), directory_stop_event_(directory_stop_event) {
  directory_progress_ = new QProgressBar;
  directory_progress_->setObjectName("directory_progress");
  directory_progress_->setRange(0, 100);
  directory_progress_->setValue(0);
  directory_timer_ = new JobTimer(directory_progress_, context_.job_settings.clock, this);
  directory_status_ = new QLabel("Paste a public directory results URL to begin.");
  directory_status_->setObjectName("directory_status");
  directory_status_->setWordWrap(true);
  model_ = new StoredRowsModel(DIRECTORY_COLUMNS, StoredTable::directory_leads, context_.pages, this);
  directory_table_ = make_result_table("directory_table", model_, context_.desktop);
  directory_table_->set_empty_hint("Choose a directory, a service and a country, then press Start Directory Scan.");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(build_page_box());
  // Comes after build_page_box, because the row ties the Enter key to directory_url_, which is
  // created there.
  layout->addLayout(build_button_row());
  layout->addWidget(directory_progress_);
  layout->addWidget(directory_status_);
  layout->addWidget(make_filter_box(directory_table_));
  layout->addWidget(directory_table_);

  // Connected only once all widgets exist: filling the combo boxes in build_page_box already
  // changes their index, and a preview run at that moment would use fields not yet created.
  connect(directory_source_, &QComboBox::currentIndexChanged, this, [this] { update_directory_url_preview(); });
  connect(directory_country_, &QComboBox::currentIndexChanged, this, [this] { update_directory_url_preview(); });
  connect(directory_keyword_, &QLineEdit::textChanged, this, [this] { update_directory_url_preview(); });
  // No change signal has reached the preview yet, so this call sets up the address and the enabled
  // fields for the initial selection.
  update_directory_url_preview();
  // These are the names given to the buttons in build_button_row; change them together.
  add_job_shortcuts(this, "directory_btn", "directory_stop", "directory_csv", "directory_xlsx");
}

// Creates the inputs that the preview and the start read later. The box is returned without a
// parent and gets one when the constructor adds it to the tab's layout.
QWidget* DirectoryTab::build_page_box() {
  auto* box = new QGroupBox("Public Directory Page");
  directory_source_ = new QComboBox;
  directory_source_->setObjectName("directory_source");
  for (const auto& provider : directory_providers()) {
    // The provider's key travels as item data, so later code reads currentData() and does not
    // depend on the displayed name.
    directory_source_->addItem(QString::fromStdString(provider.display_name), QString::fromStdString(provider.key));
  }
  directory_source_->addItem("Custom URL", QString::fromUtf8(CUSTOM_DIRECTORY_KEY));
  directory_country_ = new QComboBox;
  directory_country_->setObjectName("directory_country");
  for (const auto& country : directory_country_names()) directory_country_->addItem(QString::fromStdString(country));
  directory_keyword_ = new QLineEdit("SEO agencies");
  directory_keyword_->setObjectName("directory_keyword");
  directory_keyword_->setPlaceholderText("Example: SEO agencies");

  directory_url_ = new QLineEdit;
  directory_url_->setObjectName("directory_url");
  directory_url_->setPlaceholderText("Generated automatically, or paste a results-page URL after selecting Custom URL");
  directory_max_ = new QSpinBox;
  directory_max_->setObjectName("directory_max");
  // The range comes before the value, since a spin box clamps a value to its current range, which
  // ends at 99 by default. The minimum of 1 keeps a request for zero rows from being made.
  directory_max_->setRange(1, MAX_DIRECTORY_ROWS_LIMIT);
  directory_max_->setValue(DEFAULT_MAX_DIRECTORY_ROWS);
  directory_enrich_ = new QCheckBox("Visit extracted company websites to find public emails, phones and social links");
  directory_enrich_->setObjectName("directory_enrich");
  directory_enrich_->setChecked(true);
  auto* note = new QLabel(
      "Only public pages allowed by robots.txt are scanned. The app does not bypass login, CAPTCHA, consent, access "
      "controls, or rate limits. Website terms still apply.");
  note->setObjectName("directory_note");
  note->setWordWrap(true);
  note->setStyleSheet("background:#fff8e8;border:1px solid #f5bd62;border-radius:6px;padding:8px;");

  auto* selection_row = new QHBoxLayout;
  selection_row->addWidget(new QLabel("Directory"));
  selection_row->addWidget(directory_source_);
  selection_row->addWidget(new QLabel("Country"));
  selection_row->addWidget(directory_country_);
  selection_row->addWidget(new QLabel("Service / Keyword"));
  selection_row->addWidget(directory_keyword_);
  auto* url_row = new QHBoxLayout;
  url_row->addWidget(new QLabel("Results URL"));
  url_row->addWidget(directory_url_);
  url_row->addWidget(new QLabel("Max Leads"));
  url_row->addWidget(directory_max_);

  auto* layout = new QVBoxLayout(box);
  layout->addLayout(selection_row);
  layout->addLayout(url_row);
  layout->addWidget(directory_enrich_);
  layout->addWidget(note);
  return box;
}

// Must run after model_ is set, because the shown-rows button is given the model by reference.
// Stop begins disabled and is enabled only while a scan runs.
QLayout* DirectoryTab::build_button_row() {
  directory_btn_ = make_button("directory_btn", "Start Directory Scan", styles::PRIMARY_BUTTON);
  directory_stop_ = make_button("directory_stop", "Stop Scan", styles::STOP_BUTTON);
  directory_stop_->setEnabled(false);
  auto* directory_csv = make_button("directory_csv", "Export CSV", styles::PRIMARY_BUTTON);
  auto* directory_xlsx = make_button("directory_xlsx", "Export Excel", styles::PRIMARY_BUTTON);
  auto* directory_shown =
      make_export_shown_button("directory_shown", *model_,
                               {context_.exports_dir, "directory_leads_shown", "",
                                "No directory leads are shown. Clear the filter or start a directory scan.",
                                [this](const QString& note) { set_directory_log(note); }},
                               context_.desktop, this);
  connect(directory_btn_, &QPushButton::clicked, this, [this] { start_directory_scan(); });
  start_on_enter({directory_url_}, directory_btn_);
  connect(directory_stop_, &QPushButton::clicked, this, [this] { stop_directory_scan(); });
  connect(directory_csv, &QPushButton::clicked, this, [this] { export_directory("csv"); });
  connect(directory_xlsx, &QPushButton::clicked, this, [this] { export_directory("xlsx"); });

  auto* row = new QHBoxLayout;
  row->addWidget(directory_btn_);
  row->addWidget(directory_stop_);
  row->addStretch();
  row->addWidget(directory_csv);
  row->addWidget(directory_xlsx);
  row->addWidget(directory_shown);
  return row;
}

void DirectoryTab::add_directory_row(const DirectoryRow& row) { model_->take_reported_row(to_record(row)); }

// Stored ids start above 0, so starting after 0 leaves out no stored row.
void DirectoryTab::load_stored_rows() { model_->show_rows_after(0); }

void DirectoryTab::take_rows_saved_elsewhere() { model_->take_new_rows(); }

// Reads the leads from the database and not from the table, so a filter in the table does not
// narrow this export; the button for shown rows is the one that works from the model.
void DirectoryTab::export_directory(const QString& extension) {
  export_with_feedback([this] { return context_.db.get_directory_leads(); },
                       {context_.exports_dir, "directory_leads", extension, "No directory leads have been saved yet.",
                        [this](const QString& note) { set_directory_log(note); }},
                       context_.desktop, this);
}

// Runs on each change of directory, country or keyword, and again when a scan ends. For a listed
// directory it rewrites the address field; for a custom one it unlocks the field and leaves its
// text alone.
void DirectoryTab::update_directory_url_preview() {
  const QString key = directory_source_->currentData().toString();
  const bool custom = key == "custom";
  directory_country_->setEnabled(!custom);
  // Set in both cases because set_directory_running disables the keyword for the length of a run.
  directory_keyword_->setEnabled(true);
  directory_url_->setReadOnly(!custom);
  if (custom) {
    directory_keyword_->setPlaceholderText("Optional service label, for example: SEO agencies");
    directory_status_->setText("Paste a public directory results URL and enter its service keyword or category.");
    // Returning here keeps a pasted address from being overwritten while the keyword is edited.
    return;
  }
  directory_keyword_->setPlaceholderText("Example: SEO agencies");
  try {
    directory_url_->setText(QString::fromStdString(build_directory_url(
        key.toStdString(), directory_country_->currentText().toStdString(), directory_keyword_->text().toStdString())));
    directory_status_->setText("Ready. Review the generated URL, then start the directory scan.");
  } catch (const InvalidArgument& refusal) {
    // The old address is removed so that the field does not show one that no longer matches the
    // selections; the refusal's own text tells the operator why.
    directory_url_->clear();
    directory_status_->setText(QString::fromUtf8(refusal.what()));
  }
}

// Checks everything that can refuse the scan first and changes the running state only afterwards,
// so a refused start leaves the stop flag, progress bar and buttons as they were.
void DirectoryTab::start_directory_scan() {
  // Must stay ahead of the stop flag's clearing below: a second start that got that far would
  // cancel a stop already requested for the running scan.
  if (refuse_second_start(directory_thread_, context_.desktop, this, "A directory scan is already running.")) return;
  const std::string key = directory_source_->currentData().toString().toStdString();
  DirectoryScanRequest request;
  try {
    // The address is worked out again from the inputs, with the field's text passed along, so a
    // start does not rest on the preview alone.
    request.url =
        directory_scan_address(key, directory_country_->currentText().toStdString(),
                               directory_keyword_->text().toStdString(), directory_url_->text().toStdString());
  } catch (const InvalidArgument& refusal) {
    context_.desktop.warning(this, "Unsupported selection", QString::fromUtf8(refusal.what()));
    return;
  }
  // Shows the address that will really be scanned; a custom address stays as the operator typed
  // it.
  if (key != CUSTOM_DIRECTORY_KEY) directory_url_->setText(QString::fromStdString(request.url));
  if (request.url.empty()) {
    context_.desktop.warning(this, "Missing URL", "Paste a public directory results URL.");
    return;
  }
  request.max_results = static_cast<std::size_t>(directory_max_->value());
  request.keyword = directory_keyword_->text().trimmed().toStdString();
  request.enrich = directory_enrich_->isChecked();

  // A flag left set by an earlier stop would tell the new scan to end. It is cleared before the
  // thread starts, so a stop pressed afterwards is not lost.
  directory_stop_event_.clear();
  directory_progress_->setValue(0);
  set_directory_running(true);
  directory_timer_->start();
  directory_status_->setText("Preparing directory scan...");
  // The request is moved and the options are copied into the worker, so later edits in the tab do
  // not reach a running scan. The stop flag, database and signals are held by reference and must
  // outlive the thread.
  directory_thread_.start(
      [request = std::move(request), &stop = directory_stop_event_, &db = context_.db, &signals = context_.signals,
       options = context_.job_settings.directory] { scan_directory(request, stop, db, signals, options); });
  Q_EMIT job_started();
}

// Only asks for the stop and returns at once, so the window does not block. The other controls
// stay locked until on_directory_done; Stop is disabled because one request is enough.
void DirectoryTab::stop_directory_scan() {
  directory_stop_event_.set();
  directory_status_->setText("Stop requested. Waiting for the current request to finish...");
  directory_stop_->setEnabled(false);
}

// The row limit and the website checkbox stay usable during a run, since their values were already
// taken into the request and a change counts for the next scan.
void DirectoryTab::set_directory_running(bool running) {
  directory_btn_->setEnabled(!running);
  directory_url_->setEnabled(!running);
  directory_source_->setEnabled(!running);
  directory_stop_->setEnabled(running);
  if (running) {
    directory_country_->setEnabled(false);
    directory_keyword_->setEnabled(false);
  } else {
    // Whether the country is enabled depends on the selected directory, so the preview decides it.
    // That call also rewrites the status line.
    update_directory_url_preview();
  }
}

void DirectoryTab::set_directory_progress(int percent) { directory_progress_->setValue(percent); }

// The exports report here as well, and their buttons stay enabled during a scan, so an export note
// can replace the scan's line until the next message.
void DirectoryTab::set_directory_log(const QString& message) {
  directory_status_->setText(message);
  directory_timer_->follow_scan_line(message, "Processing ");
}

// The final message is set after set_directory_running(false), whose preview update would
// otherwise overwrite it with "Ready" or a prompt. The thread is released last, and
// start_directory_scan checks that same thread object before a new run.
void DirectoryTab::on_directory_done(const QString& message) {
  directory_timer_->stop();
  set_directory_running(false);
  directory_status_->setText(message);
  directory_thread_.release();
}

// Counts the model's rows as if no filter were set, so the number does not drop when the operator
// narrows the table.
int DirectoryTab::row_count() const { return model_->rows_without_filter(); }

}  // namespace ft
