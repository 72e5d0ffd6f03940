#pragma once
// "Cover the whole area" on the Google Leads tab: the check box that makes Start an area run, and
// a field for an area of the operator's own, a box or a centre and a radius, to cover instead of
// the map's view of the location. While the box is ticked, Max Leads reaches up to the area run's
// limit.
#include <QObject>
#include <optional>

#include "maps/map_area.h"

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace ft {

class MapsAreaInputs : public QObject {
 public:
  MapsAreaInputs(QSpinBox* max_results, QWidget* parent);

  // The check box and the area field, for the search box to place.
  QHBoxLayout* row() const { return row_; }
  bool cover() const;
  // Ticked, with an area typed: the location may then be left empty.
  bool area_given() const;
  // The area typed, checked as a run needs it; none unless one is given. Throws InvalidArgument
  // with what to type instead, for an area that cannot be read or needs too many map cells.
  std::optional<MapArea> area() const;

 private:
  QSpinBox* max_results_;
  QCheckBox* cover_;
  QLineEdit* area_;
  QHBoxLayout* row_;
};

}  // namespace ft
