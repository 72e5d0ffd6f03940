#pragma once
// A map service on loopback for area runs: businesses at places over an area. The ordinary search
// of a location shows the view the service picks for it and moves its address there a moment
// after loading, as the service rewrites its addresses; a search at "/@LAT,LNG,ZOOMz" lists the
// businesses inside that view of 900 x 800 pixels, nearest the centre first and at most 120,
// twenty more each time the feed is scrolled. Each search tags its links with a tracking
// parameter of its own, as the service does.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/loopback_server.h"
#include "fixture_map_service.h"

namespace ft::test {

struct FixtureBusiness {
  std::string name;  // one word, as it appears in the listing's address
  double latitude = 0;
  double longitude = 0;
};

// Numbers in addresses, the same in every locale.
inline std::string address_number(double value) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.precision(7);
  text << std::fixed << value;
  return text.str();
}

inline double number_of(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// `count` businesses inside the box, named Shop1, Shop2, ...: half of them crowded around the
// middle as in a town centre, the rest spread evenly. The same count gives the same places.
inline std::vector<FixtureBusiness> businesses_in(double south, double west, double north, double east, int count) {
  std::mt19937 generator(20261218);
  std::uniform_real_distribution<double> across(0, 1);
  std::normal_distribution<double> near_middle(0.5, 0.12);
  std::vector<FixtureBusiness> businesses;
  for (int i = 1; i <= count; ++i) {
    const bool crowded = i % 2 == 0;
    const auto share = [&] { return std::clamp(crowded ? near_middle(generator) : across(generator), 0.01, 0.99); };
    const double latitude = south + (north - south) * share();
    const double longitude = west + (east - west) * share();
    businesses.push_back({"Shop" + std::to_string(i), latitude, longitude});
  }
  return businesses;
}

class FixtureMapArea {
 public:
  static constexpr std::size_t LISTING_LIMIT = 120;
  static constexpr std::size_t FEED_BATCH = 20;

  explicit FixtureMapArea(std::vector<FixtureBusiness> businesses) : businesses_(std::move(businesses)) {}

  // The view that the ordinary search with this path ("/maps/search/plumber+Springfield") moves to.
  void view_for(const std::string& search_path, double latitude, double longitude, int zoom) {
    views_[search_path] = {latitude, longitude, zoom};
  }

  // The n-th search of a view (counted from 1) is not answered until release_held_search().
  void hold_view_search(int n) { held_search_ = n; }
  void release_held_search() { held_search_released_ = true; }
  // The n-th search of a view is sent to a port where nothing listens, so its page cannot load.
  void fail_view_search(int n) { failed_search_ = n; }

  void serve() {
    auto& server = site_.server();
    server.Get(R"(/maps/search/([^/]+)/@(-?[0-9.]+),(-?[0-9.]+),([0-9]+)z)",
               [this](const httplib::Request& request, httplib::Response& response) {
                 const int number = ++view_searches_;
                 while (number == held_search_ && !held_search_released_ && !site_.stopping()) {
                   std::this_thread::sleep_for(std::chrono::milliseconds(10));
                 }
                 if (number == failed_search_) {
                   response.set_redirect("http://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/");
                   return;
                 }
                 const View view{number_of(request.matches[2]), number_of(request.matches[3]),
                                 static_cast<int>(number_of(request.matches[4]))};
                 response.set_content(results_of(view, std::to_string(number)), "text/html; charset=utf-8");
               });
    server.Get(R"(/maps/search/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
      const auto view = views_.find(request.path);
      if (view == views_.end()) {
        response.set_content("<div role=\"feed\"></div>", "text/html; charset=utf-8");
        return;
      }
      const View& v = view->second;
      const std::string moved = request.path + "/@" + address_number(v.latitude) + "," + address_number(v.longitude) +
                                "," + std::to_string(v.zoom) + "z?entry=ttu";
      response.set_content(
          results_of(v, "s", "<script>setTimeout(() => history.replaceState(null, '', '" + moved + "'), 20);</script>"),
          "text/html; charset=utf-8");
    });
    server.Get("/maps/scrolled",
               [](const httplib::Request&, httplib::Response& response) { response.set_content("", "text/plain"); });
    server.Get(R"(/maps/place/([^/]+)/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      const std::string name = request.matches[1];
      const auto found = std::find_if(businesses_.begin(), businesses_.end(),
                                      [&](const FixtureBusiness& business) { return business.name == name; });
      std::lock_guard lock(mutex_);
      ++opened_[name];
      if (found == businesses_.end()) {
        response.status = 404;
        return;
      }
      // Every field present, so that no read waits for a missing one.
      const std::string number = name.substr(4);
      response.set_content(listing_page(name, "http://127.0.0.1:9/" + name, "+1 555 " + number),
                           "text/html; charset=utf-8");
    });
    site_.start();
  }

  std::string origin() const { return site_.origin(); }
  int view_searches() const { return view_searches_; }
  // How often each listing page was opened, by business name.
  std::map<std::string, int> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  const std::vector<FixtureBusiness>& businesses() const { return businesses_; }

  // The businesses a search of this view lists, nearest the centre first, at most 120.
  std::vector<const FixtureBusiness*> listed_in(double latitude, double longitude, int zoom) const {
    const double scale = 256 * std::ldexp(1.0, zoom);
    const double cosine = std::cos(latitude * std::numbers::pi / 180);
    const double half_width = 360.0 * 900 / scale / 2;
    const double half_height = 360.0 * 800 * cosine / scale / 2;
    std::vector<std::pair<double, const FixtureBusiness*>> inside;
    for (const auto& business : businesses_) {
      const double north = business.latitude - latitude;
      const double east = business.longitude - longitude;
      if (std::abs(north) > half_height || std::abs(east) > half_width) continue;
      inside.emplace_back(north * north + east * cosine * east * cosine, &business);
    }
    std::sort(inside.begin(), inside.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const FixtureBusiness*> listed;
    for (std::size_t i = 0; i < inside.size() && i < LISTING_LIMIT; ++i) listed.push_back(inside[i].second);
    return listed;
  }

 private:
  struct View {
    double latitude;
    double longitude;
    int zoom;
  };

  std::string results_of(const View& view, const std::string& tag, const std::string& extra_body = "") const {
    std::vector<std::vector<std::string>> batches;
    const auto listed = listed_in(view.latitude, view.longitude, view.zoom);
    for (std::size_t i = 0; i < listed.size(); ++i) {
      if (i % FEED_BATCH == 0) batches.emplace_back();
      const auto& business = *listed[i];
      batches.back().push_back("/maps/place/" + business.name + "/@" + address_number(business.latitude) + "," +
                               address_number(business.longitude) + "?g_ep=" + tag + "&hl=en");
    }
    return FixtureMapService::results_page(batches, extra_body);
  }

  std::vector<FixtureBusiness> businesses_;
  std::map<std::string, View> views_;
  std::atomic<int> view_searches_{0};
  std::atomic<int> held_search_{0};
  std::atomic<bool> held_search_released_{false};
  std::atomic<int> failed_search_{0};
  mutable std::mutex mutex_;
  std::map<std::string, int> opened_;
  LoopbackServer site_;
};

}  // namespace ft::test
