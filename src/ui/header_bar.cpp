/*
 * Builds the whole header in the constructor: two labels on the left and a framed card on the
 * right. The card gets a round button for each entry of a constant table, and a click passes that
 * entry's address to the Desktop. The bar keeps only a reference to that object, which must
 * outlive it.
 */
#include "ui/header_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <system_error>

#include "ferntrace/settings.h"
#include "ui/desktop.h"

namespace ft {

namespace {

struct ProfileButton {
  const char* network;
  const char* icon_file;
  const char* colour;
  const char* address;
};

// The buttons appear from left to right in this order. The network name also forms the object
// name, so "LinkedIn" gives "socialLinkedIn", and renaming an entry changes what a lookup by name
// must ask for.
constexpr ProfileButton PROFILE_BUTTONS[] = {
    {"LinkedIn", "linkedin.svg", "#0A66C2", settings::LINKEDIN_URL},
    {"Facebook", "facebook.svg", "#1877F2", settings::FACEBOOK_URL},
    {"Instagram", "instagram.svg", "#E4405F", settings::INSTAGRAM_URL},
};

}  // namespace

HeaderBar::HeaderBar(const std::filesystem::path& assets_dir, Desktop& desktop, QWidget* parent)
    : QWidget(parent), desktop_(desktop) {
  auto* heading = new QVBoxLayout;
  auto* title = new QLabel("Ferntrace");
  title->setObjectName("title");
  title->setStyleSheet("font-size:26px;font-weight:700;color:#0f1f3d;");
  auto* subtitle = new QLabel(QString("By ") + settings::MAKER_ATTRIBUTION + " | Contact: " + settings::CONTACT_EMAIL);
  subtitle->setObjectName("subtitle");
  subtitle->setStyleSheet("color:#44506b;");
  heading->addWidget(title);
  heading->addWidget(subtitle);

  // Constructed with this, the row becomes the bar's layout, and the widgets placed in it, also
  // through the nested heading, become children of the bar.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addLayout(heading);
  row->addStretch();
  row->addWidget(build_developer_card(assets_dir));
}

QWidget* HeaderBar::build_developer_card(const std::filesystem::path& assets_dir) {
  auto* card = new QFrame;
  card->setObjectName("developerCard");
  // The selector names the card because QLabel is a QFrame too: a bare QFrame rule would also draw
  // the border around the labels inside. It must match the object name set above.
  card->setStyleSheet(
      "QFrame#developerCard{background:#f7f9fc;border:1px solid #d7deea;border-radius:8px;padding:5px;}");
  auto* layout = new QHBoxLayout(card);
  layout->setContentsMargins(10, 6, 10, 6);

  auto* text = new QVBoxLayout;
  auto* caption = new QLabel("Developer");
  caption->setObjectName("developerCaption");
  caption->setStyleSheet("color:#6b7280;font-size:11px;");
  auto* name = new QLabel(settings::DEVELOPER_NAME);
  name->setObjectName("developerName");
  name->setStyleSheet("color:#0f1f3d;font-size:15px;font-weight:700;");
  text->addWidget(caption);
  text->addWidget(name);
  layout->addLayout(text);

  for (const auto& profile : PROFILE_BUTTONS) {
    const QString network = profile.network;
    auto* button = new QToolButton;
    button->setObjectName("social" + network);
    button->setFixedSize(32, 32);
    const auto icon_path = assets_dir / profile.icon_file;
    std::error_code ignored;
    // With an error_code the check returns false on a failed lookup instead of throwing, so the
    // button is still added and works.
    if (std::filesystem::is_regular_file(icon_path, ignored)) {
      button->setIcon(QIcon(QString::fromStdString(icon_path.string())));
    }
    button->setIconSize(QSize(21, 21));
    button->setToolTip("Open " + network + " profile");
    button->setAccessibleName(network + " profile for " + settings::DEVELOPER_NAME);
    // The radius of 16 is half the fixed size of 32, which makes the button a circle; change both
    // together.
    button->setStyleSheet(QString("QToolButton{background:") + profile.colour +
                          ";color:white;border:none;border-radius:16px;font-size:17px;font-weight:700;}"
                          "QToolButton:hover{border:2px solid #0f1f3d;}");
    const QString address = profile.address;
    connect(button, &QToolButton::clicked, this, [this, address] { desktop_.open_url(address); });
    layout->addWidget(button);
  }
  return card;
}

}  // namespace ft
