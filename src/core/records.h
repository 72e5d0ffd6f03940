#pragma once
// The result records that travel between the jobs, the store, the window and the exporter.
// Each struct has one field table naming its fields in their stored order; everything that
// lists fields (store, exporter, CLI JSON, window columns) goes through that table.
#include <array>
#include <cstdint>
#include <string>

#include "core/record.h"

namespace ft {

template <class T>
struct Member {
  const char* name;
  std::string T::*member;
};

template <class T>
struct RecordFields;  // specialised below: static constexpr std::array<Member<T>, N> list

// A map lead as the map scraper reads it.
struct Lead {
  std::string name, category, address, phone, website, email, phone_extra, social_links, contact_page, rating,
      review_count, opening_hours, maps_url, latitude, longitude, keyword, location, extracted_at;
  bool operator==(const Lead&) const = default;
};

template <>
struct RecordFields<Lead> {
  static constexpr std::array<Member<Lead>, 18> LIST{{
      {"name", &Lead::name},
      {"category", &Lead::category},
      {"address", &Lead::address},
      {"phone", &Lead::phone},
      {"website", &Lead::website},
      {"email", &Lead::email},
      {"phone_extra", &Lead::phone_extra},
      {"social_links", &Lead::social_links},
      {"contact_page", &Lead::contact_page},
      {"rating", &Lead::rating},
      {"review_count", &Lead::review_count},
      {"opening_hours", &Lead::opening_hours},
      {"maps_url", &Lead::maps_url},
      {"latitude", &Lead::latitude},
      {"longitude", &Lead::longitude},
      {"keyword", &Lead::keyword},
      {"location", &Lead::location},
      {"extracted_at", &Lead::extracted_at},
  }};
};

// One scanned website, as the website worker stores it.
struct ScanRow {
  std::string website, email, phone, social_links, contact_page, status;
  bool operator==(const ScanRow&) const = default;
};

template <>
struct RecordFields<ScanRow> {
  static constexpr std::array<Member<ScanRow>, 6> LIST{{
      {"website", &ScanRow::website},
      {"email", &ScanRow::email},
      {"phone", &ScanRow::phone},
      {"social_links", &ScanRow::social_links},
      {"contact_page", &ScanRow::contact_page},
      {"status", &ScanRow::status},
  }};
};

// One company card of a directory page, as normalised and (optionally) enriched.
struct DirectoryRow {
  std::string provider, source_id, name, category, address, phone, website, email, social_links, contact_page,
      source_url, latitude, longitude, keyword, location, status, attribution, extracted_at;
  bool operator==(const DirectoryRow&) const = default;
};

template <>
struct RecordFields<DirectoryRow> {
  static constexpr std::array<Member<DirectoryRow>, 18> LIST{{
      {"provider", &DirectoryRow::provider},
      {"source_id", &DirectoryRow::source_id},
      {"name", &DirectoryRow::name},
      {"category", &DirectoryRow::category},
      {"address", &DirectoryRow::address},
      {"phone", &DirectoryRow::phone},
      {"website", &DirectoryRow::website},
      {"email", &DirectoryRow::email},
      {"social_links", &DirectoryRow::social_links},
      {"contact_page", &DirectoryRow::contact_page},
      {"source_url", &DirectoryRow::source_url},
      {"latitude", &DirectoryRow::latitude},
      {"longitude", &DirectoryRow::longitude},
      {"keyword", &DirectoryRow::keyword},
      {"location", &DirectoryRow::location},
      {"status", &DirectoryRow::status},
      {"attribution", &DirectoryRow::attribution},
      {"extracted_at", &DirectoryRow::extracted_at},
  }};
};

// The result of one website scan.
struct ContactFindings {
  std::string email, phone, phone_extra, social_links, contact_page, scan_status;
  std::int64_t pages_scanned = 0;
  bool operator==(const ContactFindings&) const = default;
};

template <class T>
Record to_record(const T& value) {
  Record record;
  for (const auto& field : RecordFields<T>::LIST) record.set(field.name, value.*field.member);
  return record;
}

// Fields the record lacks, or holds no value for, come out as empty text.
template <class T>
T from_record(const Record& record) {
  T value;
  for (const auto& field : RecordFields<T>::LIST) value.*field.member = record.text(field.name);
  return value;
}

inline Record to_record(const ContactFindings& findings) {
  return Record{{"email", findings.email},
                {"phone", findings.phone},
                {"phone_extra", findings.phone_extra},
                {"social_links", findings.social_links},
                {"contact_page", findings.contact_page},
                {"scan_status", findings.scan_status},
                {"pages_scanned", findings.pages_scanned}};
}

}  // namespace ft
