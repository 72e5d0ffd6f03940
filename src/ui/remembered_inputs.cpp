#include "ui/remembered_inputs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>

namespace ft {

namespace {

// Ours is a few hundred bytes; anything far larger is not ours and is not read.
constexpr qint64 max_settings_file_size = 1 << 20;

constexpr const char* geometry_key = "window/geometry";
constexpr const char* custom_source_key = "custom";

// The remembered controls by object name, in the order they are put back: the directory source
// first, since choosing it rewrites the address preview; the pasted address last.
constexpr const char* line_edits[] = {"keyword", "location", "website_file", "directory_keyword"};
constexpr const char* spin_boxes[] = {"max_results", "directory_max"};
constexpr const char* check_boxes[] = {"enrich"};
constexpr const char* source_box = "directory_source";  // remembered by its data key
constexpr const char* country_box = "directory_country";  // remembered by its text
constexpr const char* custom_address = "directory_url";  // only while the source is the custom one

QString key_of(const char* object_name) { return QString("inputs/") + object_name; }

template <class Control>
Control* control(const QMainWindow& window, const char* object_name) {
  return window.findChild<Control*>(object_name);
}

bool custom_source_chosen(const QMainWindow& window) {
  const auto* source = control<QComboBox>(window, source_box);
  return source && source->currentData().toString() == custom_source_key;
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
  for (const char* name : line_edits) {
    if (const auto* edit = control<QLineEdit>(window, name)) settings.setValue(key_of(name), edit->text());
  }
  for (const char* name : spin_boxes) {
    if (const auto* box = control<QSpinBox>(window, name)) settings.setValue(key_of(name), box->value());
  }
  for (const char* name : check_boxes) {
    if (const auto* box = control<QCheckBox>(window, name)) settings.setValue(key_of(name), box->isChecked());
  }
  if (const auto* source = control<QComboBox>(window, source_box)) {
    settings.setValue(key_of(source_box), source->currentData());
  }
  if (const auto* country = control<QComboBox>(window, country_box)) {
    settings.setValue(key_of(country_box), country->currentText());
  }
  // A catalogue source's address is generated from the other choices; only a pasted one is kept.
  if (const auto* address = control<QLineEdit>(window, custom_address); address && custom_source_chosen(window)) {
    settings.setValue(key_of(custom_address), address->text());
  }
  settings.setValue(geometry_key, window.saveGeometry());
}

bool restore_inputs(QMainWindow& window) {
  const QString file = remembered_settings_file();
  if (QFileInfo(file).size() > max_settings_file_size) return false;
  const QSettings settings(file, QSettings::IniFormat);
  restore_combo_box(control<QComboBox>(window, source_box), settings, source_box, true);
  restore_combo_box(control<QComboBox>(window, country_box), settings, country_box, false);
  for (const char* name : line_edits) {
    const QVariant value = settings.value(key_of(name));
    if (auto* edit = control<QLineEdit>(window, name); edit && value.isValid()) edit->setText(value.toString());
  }
  for (const char* name : spin_boxes) {
    bool is_number = false;
    const int value = settings.value(key_of(name)).toInt(&is_number);
    auto* box = control<QSpinBox>(window, name);
    if (box && is_number && value >= box->minimum() && value <= box->maximum()) box->setValue(value);
  }
  for (const char* name : check_boxes) {
    const QVariant value = settings.value(key_of(name));
    if (auto* box = control<QCheckBox>(window, name); box && value.isValid()) box->setChecked(value.toBool());
  }
  const QVariant address = settings.value(key_of(custom_address));
  if (auto* edit = control<QLineEdit>(window, custom_address); edit && address.isValid() && custom_source_chosen(window)) {
    edit->setText(address.toString());
  }
  const QByteArray geometry = settings.value(geometry_key).toByteArray();
  return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

}  // namespace ft
