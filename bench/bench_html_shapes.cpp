// Pages of 1,000,000 characters in the shapes that make a tree builder slow: deep nesting, a tag
// with a huge number of attributes, formatting elements left open or misnested, and the parser's
// other stacks and lists. Each must parse in about the time of an ordinary page of that size. And
// a listing page whose hundred thousand relevant links are all wanted.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "web/contact_links.h"
#include "web/html_contacts.h"
#include "web/html_document.h"

namespace {

constexpr std::size_t PAGE_SIZE = 1'000'000;

// `unit(i)` repeated until the page is full, between a head and a tail with a contact.
std::string page_of(const std::function<std::string(int)>& unit, const std::string& head = "",
                    const std::string& tail = "") {
  std::string page = "<!DOCTYPE html><html><body>" + head;
  const std::string ending = tail + "<p>Write to info@acme.example</p>";
  for (int i = 0; page.size() + ending.size() < PAGE_SIZE; ++i) page += unit(i);
  page.resize(PAGE_SIZE - ending.size(), ' ');
  return page + ending;
}

struct Shape {
  const char* name;
  std::string page;
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = [] {
    const auto n = [](int i) { return std::to_string(i); };
    std::vector<Shape> list;
    list.push_back({"nested_div", page_of([](int) { return "<div>"; })});
    list.push_back({"attributes_of_one_anchor",
                    page_of([&](int i) { return " a" + n(i); }, "<a href='/contact'", ">Contact</a>")});
    list.push_back({"attributes_of_one_end_tag",
                    page_of([&](int i) { return " a" + n(i); }, "<a href='/contact'>Contact</a", ">")});
    list.push_back({"attributes_of_an_unfinished_tag",
                    page_of([&](int i) { return " a" + n(i); }, "<p>Call +1 555 0100 <a href='/contact'")});
    list.push_back({"elements_at_the_attribute_cap",
                    page_of([&](int i) { return (i % 257 == 0 ? "><p" : " a") + n(i); }, "<p", ">")});
    list.push_back({"unclosed_b_i", page_of([](int) { return "<b><i>"; })});
    list.push_back({"unclosed_formatting_distinct", page_of([&](int i) { return "<b id=" + n(i) + ">x"; })});
    list.push_back(
        {"formatting_reopened_per_block", page_of([&](int i) { return "<div><b id=" + n(i) + "></div>x"; })});
    list.push_back({"misnested_formatting", page_of([&](int i) { return "<b id=" + n(i) + "><p>x</b>"; })});
    list.push_back({"span_around_block", page_of([](int) { return "<span><div></span>"; })});
    list.push_back({"nested_anchor_in_block", page_of([&](int i) { return "<a href=/" + n(i) + "><div>"; })});
    list.push_back({"nested_tables", page_of([](int) { return "<table><tr><td>"; })});
    list.push_back({"unclosed_list_items", page_of([&](int i) { return "<li><a href=/" + n(i) + ">x</a>"; })});
    list.push_back({"repeated_html_attributes", page_of([&](int i) { return "<html a" + n(i) + ">"; })});
    list.push_back({"repeated_body_attributes", page_of([&](int i) { return "<body b" + n(i) + ">"; })});
    list.push_back({"self_closing_divs", page_of([](int) { return "<div/>"; })});
    list.push_back({"svg_self_closing", "<svg>" + page_of([](int) { return "<path/>"; })});
    list.push_back(
        {"deep_text", page_of([](int i) { return i < 600 ? std::string("<div>") : std::string("<b>x</b>y"); })});
    list.push_back({"formatting_deep_text", page_of([](int i) {
                      return i < 510 ? std::string("<div>") : i == 510 ? std::string("<b>") : std::string("x");
                    })});
    return list;
  }();
  return all;
}

void BM_ParseShape(benchmark::State& state) {
  const Shape& shape = shapes()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(shape.name);
  for (auto _ : state) {
    ft::HtmlDocument document(shape.page);
    benchmark::DoNotOptimize(&document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * shape.page.size()));
}
BENCHMARK(BM_ParseShape)->DenseRange(0, static_cast<int>(shapes().size()) - 1)->Unit(benchmark::kMillisecond);

void BM_ExtractShape(benchmark::State& state) {
  const Shape& shape = shapes()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(shape.name);
  for (auto _ : state) benchmark::DoNotOptimize(ft::extract_from_html(shape.page, "https://acme.example/"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * shape.page.size()));
}
BENCHMARK(BM_ExtractShape)->DenseRange(0, static_cast<int>(shapes().size()) - 1)->Unit(benchmark::kMillisecond);

// Every link relevant and on the site, so that none is dropped before the duplicate check.
void BM_CollectLinksOfALongListing(benchmark::State& state) {
  const std::string page = page_of([](int i) { return "<a href=/contact/" + std::to_string(i) + ">x</a>"; });
  std::size_t kept = 0;
  for (auto _ : state) {
    kept = ft::collect_links(page, "https://acme.example/", 1'000'000).size();
    benchmark::DoNotOptimize(kept);
  }
  state.counters["links"] = static_cast<double>(kept);
}
BENCHMARK(BM_CollectLinksOfALongListing)->Unit(benchmark::kMillisecond);

}  // namespace
