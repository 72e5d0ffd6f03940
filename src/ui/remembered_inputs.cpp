#include "ui/remembered_inputs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>

namespace ft {

namespace {

// Ours is a few hundred bytes; anything far larger is not ours and is not read.
constexpr qint64 MAX_SETTINGS_FILE_SIZE = 1 << 20;

constexpr const char* GEOMETRY_KEY = "window/geometry";
constexpr const char* SPLITTERS[] = {"maps_splitter"};  // where the operator drew the line between table and log
constexpr const char* CUSTOM_SOURCE_KEY = "custom";

// The remembered controls by object name, in the order they are put back: the directory source
// first, since choosing it rewrites the address preview; the pasted address last.
constexpr const char* LINE_EDITS[] = {"keyword", "location", "website_file", "directory_keyword"};
constexpr const char* SPIN_BOXES[] = {"max_results", "parallel_sites", "directory_max"};
constexpr const char* CHECK_BOXES[] = {"enrich"};
constexpr const char* SOURCE_BOX = "directory_source";    // remembered by its data key
constexpr const char* COUNTRY_BOX = "directory_country";  // remembered by its text
constexpr const char* CUSTOM_ADDRESS = "directory_url";   // only while the source is the custom one

QString key_of(const char* object_name) { return QString("inputs/") + object_name; }

template <class Control>
Control* control(const QMainWindow& window, const char* object_name) {
  return window.findChild<Control*>(object_name);
}

bool custom_source_chosen(const QMainWindow& window) {
  const auto* source = control<QComboBox>(window, SOURCE_BOX);
  return source && source->currentData().toString() == CUSTOM_SOURCE_KEY;
}

void restore_combo_box(QComboBox* box, const QSettings& settings, const char* object_name, bool by_data) {
  const QVariant value = settings.value(key_of(object_name));
  if (!box || !value.isValid()) return;
  const int index = by_data ? box->findData(value.toString()) : box->findText(value.toString());
  if (index >= 0) box->setCurrentIndex(index);
}

}  // namespace

QString remembered_settings_file() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath("ferntrace.ini");
}

void remember_inputs(const QMainWindow& window) {
  QSettings settings(remembered_settings_file(), QSettings::IniFormat);
  for (const char* name : LINE_EDITS) {
    if (const auto* edit = control<QLineEdit>(window, name)) settings.setValue(key_of(name), edit->text());
  }
  for (const char* name : SPIN_BOXES) {
    if (const auto* box = control<QSpinBox>(window, name)) settings.setValue(key_of(name), box->value());
  }
  for (const char* name : CHECK_BOXES) {
    if (const auto* box = control<QCheckBox>(window, name)) settings.setValue(key_of(name), box->isChecked());
  }
  if (const auto* source = control<QComboBox>(window, SOURCE_BOX)) {
    settings.setValue(key_of(SOURCE_BOX), source->currentData());
  }
  if (const auto* country = control<QComboBox>(window, COUNTRY_BOX)) {
    settings.setValue(key_of(COUNTRY_BOX), country->currentText());
  }
  // A catalogue source's address is generated from the other choices; only a pasted one is kept.
  if (const auto* address = control<QLineEdit>(window, CUSTOM_ADDRESS); address && custom_source_chosen(window)) {
    settings.setValue(key_of(CUSTOM_ADDRESS), address->text());
  }
  for (const char* name : SPLITTERS) {
    if (const auto* splitter = control<QSplitter>(window, name)) {
      settings.setValue(QString("window/") + name, splitter->saveState());
    }
  }
  settings.setValue(GEOMETRY_KEY, window.saveGeometry());
}

bool restore_inputs(QMainWindow& window) {
  const QString file = remembered_settings_file();
  if (QFileInfo(file).size() > MAX_SETTINGS_FILE_SIZE) return false;
  const QSettings settings(file, QSettings::IniFormat);
  restore_combo_box(control<QComboBox>(window, SOURCE_BOX), settings, SOURCE_BOX, true);
  restore_combo_box(control<QComboBox>(window, COUNTRY_BOX), settings, COUNTRY_BOX, false);
  for (const char* name : LINE_EDITS) {
    const QVariant value = settings.value(key_of(name));
    if (auto* edit = control<QLineEdit>(window, name); edit && value.isValid()) edit->setText(value.toString());
  }
  for (const char* name : SPIN_BOXES) {
    bool is_number = false;
    const int value = settings.value(key_of(name)).toInt(&is_number);
    auto* box = control<QSpinBox>(window, name);
    if (box && is_number && value >= box->minimum() && value <= box->maximum()) box->setValue(value);
  }
  for (const char* name : CHECK_BOXES) {
    const QVariant value = settings.value(key_of(name));
    if (auto* box = control<QCheckBox>(window, name); box && value.isValid()) box->setChecked(value.toBool());
  }
  const QVariant address = settings.value(key_of(CUSTOM_ADDRESS));
  if (auto* edit = control<QLineEdit>(window, CUSTOM_ADDRESS);
      edit && address.isValid() && custom_source_chosen(window)) {
    edit->setText(address.toString());
  }
  for (const char* name : SPLITTERS) {
    // A state that is not a splitter's is refused by the splitter and changes nothing.
    if (auto* splitter = control<QSplitter>(window, name)) {
      splitter->restoreState(settings.value(QString("window/") + name).toByteArray());
    }
  }
  const QByteArray geometry = settings.value(GEOMETRY_KEY).toByteArray();
  return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

}  // namespace ft
