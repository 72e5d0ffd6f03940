#include <gtest/gtest.h>

#include "core/records.h"

namespace ft {
namespace {

TEST(Records, LeadRoundTripsThroughARecordInStoredOrder) {
  Lead lead;
  lead.name = "Acme";
  lead.maps_url = "https://maps.example/place/acme";
  lead.extracted_at = "2026-01-02T03:04:05";
  Record record = to_record(lead);
  ASSERT_EQ(record.fields().size(), 18u);
  EXPECT_EQ(record.fields().front().name, "name");
  EXPECT_EQ(record.fields()[12].name, "maps_url");
  EXPECT_EQ(record.fields().back().name, "extracted_at");
  EXPECT_EQ(from_record<Lead>(record), lead);
}

TEST(Records, MissingFieldsAndNoValueReadAsEmptyTextAndNumbersAsDigits) {
  Record record{{"id", std::int64_t{42}}, {"website", std::string("https://a.example/")}, {"email", std::monostate{}}};
  ScanRow row = from_record<ScanRow>(record);
  EXPECT_EQ(row.website, "https://a.example/");
  EXPECT_EQ(row.email, "");
  EXPECT_EQ(row.status, "");
  EXPECT_EQ(record.text("id"), "42");
  record.set("id", std::int64_t{7});
  EXPECT_EQ(record.fields().front().name, "id");
  EXPECT_EQ(record.text("id"), "7");
}

}  // namespace
}  // namespace ft
