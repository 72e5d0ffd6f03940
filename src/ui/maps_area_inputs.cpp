/*
 * Turns the check box and the area text into an optional MapArea for a run. The tick drives the
 * rest: it enables the field, widens the lead limit and decides whether typed text counts at all.
 */
#include "ui/maps_area_inputs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "jobs/job_limits.h"
#include "maps/area_cells.h"

namespace ft {

MapsAreaInputs::MapsAreaInputs(QSpinBox* max_results, QWidget* parent)
    : QObject(parent),
      max_results_(max_results),
      cover_(new QCheckBox("Cover the whole area")),
      area_(new QLineEdit),
      row_(new QHBoxLayout) {
  cover_->setObjectName("cover_area");
  area_->setObjectName("area");
  area_->setPlaceholderText(
      "Optional, instead of the location's map view: south,west,north,east or latitude,longitude,radius in km");
  area_->setEnabled(false);
  connect(cover_, &QCheckBox::toggled, this, [this](bool ticked) {
    area_->setEnabled(ticked);
    // Unticking narrows the range again, and the spin box then pulls a larger value down to
    // MAX_LEADS_LIMIT.
    max_results_->setRange(1, ticked ? MAX_AREA_LEADS_LIMIT : MAX_LEADS_LIMIT);
  });
  row_->addWidget(cover_);
  row_->addWidget(new QLabel("Area"));
  row_->addWidget(area_, 1);
}

bool MapsAreaInputs::cover() const { return cover_->isChecked(); }

// Text left in the field after unticking does not count, and neither does text of spaces alone.
bool MapsAreaInputs::area_given() const { return cover() && !area_->text().trimmed().isEmpty(); }

std::optional<MapArea> MapsAreaInputs::area() const {
  if (!area_given()) return std::nullopt;
  const MapArea area = parse_area_entry(area_->text().toStdString());
  plan_area_cells(area);  // refuses an area of too many cells now rather than once the browser runs
  return area;
}

}  // namespace ft
