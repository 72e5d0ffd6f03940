// extract_from_html on a realistic page of 1,000,000 characters, next to a bare gumbo parse of
// the same page. The difference between the two is the cost of everything but the parse: the
// reference decoding, the visible text and the pattern searches.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <string>

#include "core/pattern.h"
#include "core/text.h"
#include "web/html_contacts.h"
#include "web/html_document.h"
#include "web/html_entities.h"

namespace {

// Measures contact extraction from one synthetic business page and, in separate benchmarks, the
// stages behind it. All of them work from the same cached page, so their times can be set side by
// side. The pattern searches prepare their decoded and visible text before timing starts, and the
// visible text benchmark likewise parses its document first, so neither figure includes the parse.
constexpr std::size_t PAGE_SIZE = 1'000'000;

// A business site's long page: navigation, many entries with text, contacts, links, inline
// scripts and styles, as a listing or blog page has.
std::string realistic_page() {
  std::string page =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Northwind &amp; Partners</title>"
      "<style>.card{margin:0 auto;padding:1rem}.hero{background:url(/img/hero@2x.png)}</style>"
      "<script>window.dataLayer=window.dataLayer||[];function gtag(){dataLayer.push(arguments)}</script>"
      "</head><body><header><nav><a href=\"/\">Home</a> <a href=\"/about\">About us</a> "
      "<a href=\"/contact\">Contact</a></nav></header><main>";
  // The 2000 characters left free have to hold the last entry, which may begin just below the
  // limit, and the closing footer. An entry is under 1000 characters, so both fit; a much longer
  // entry would need a larger margin, or the resize at the end would cut off the footer.
  for (int entry = 0; page.size() < PAGE_SIZE - 2000; ++entry) {
    const std::string n = std::to_string(entry);
    page += "<article class=\"card\" id=\"entry-" + n + "\"><h2><a href=\"/stories/" + n +
            "?utm_source=list#top\">Story number " + n +
            " &ndash; a day at the bakery</a></h2>"
            "<p>We bake bread, pastries &amp; cakes every morning from 6:00 and deliver across the city. "
            "Our team of <b>twelve</b> bakers works in two shifts; ask about catering for events of any size.</p>"
            "<p>Call <a href=\"tel:+442079460" +
            std::to_string(100 + entry % 900) + "\">+44 20 7946 0" + std::to_string(100 + entry % 900) +
            "</a> or write to orders" + n +
            "&#64;northwind.example.</p>"
            "<p>Order number NW" +
            n +
            "2024 &middot; Posted 12 March &middot; <i>5 min read</i></p>"
            "<img src=\"/img/story-" +
            n + "@2x.jpg\" alt=\"Story " + n +
            "\">"
            "<script type=\"application/ld+json\">{\"@type\":\"Article\",\"position\":" +
            n +
            "}</script>"
            "<footer><a href=\"https://www.facebook.com/northwind?story=" +
            n +
            "\">Share</a> "
            "<a href=\"https://twitter.com/intent/tweet?url=%2Fstories%2F" +
            n + "\">Tweet</a></footer></article>\n";
  }
  page +=
      "</main><footer><p>Northwind Bakery, 12 Baker Street, London</p>"
      "<span data-cfemail=\"5a33343c351a3b39373f74393537\">[email&#160;protected]</span></footer></body></html>";
  // Spaces after the closing tag bring the page to exactly PAGE_SIZE bytes, whatever length the
  // last entry left it at.
  page.resize(PAGE_SIZE, ' ');
  return page;
}

// Builds the page on the first call and hands out the same string from then on, so references and
// pointers into it stay valid between calls.
const std::string& page() {
  static const std::string text = realistic_page();
  return text;
}

void BM_BareGumboParse(benchmark::State& state) {
  for (auto _ : state) {
    // Gumbo's tree points into the input buffer, so the text must outlive the output; the static
    // page does. Destroying the output inside the loop makes freeing the tree part of the measured
    // time.
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page().data(), page().size());
    benchmark::DoNotOptimize(output);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page().size()));
}
BENCHMARK(BM_BareGumboParse)->Unit(benchmark::kMillisecond);

void BM_HtmlDocumentParse(benchmark::State& state) {
  for (auto _ : state) {
    // The document is destroyed at the end of each iteration, so this time covers teardown too, as
    // the bare gumbo figure does.
    ft::HtmlDocument document(page());
    benchmark::DoNotOptimize(&document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page().size()));
}
BENCHMARK(BM_HtmlDocumentParse)->Unit(benchmark::kMillisecond);

void BM_ExtractFromHtml(benchmark::State& state) {
  std::size_t found = 0;
  for (auto _ : state) {
    ft::PageContacts contacts = ft::extract_from_html(page(), "https://northwind.example/stories");
    // Overwritten on each pass, so the counter shows the contacts of one extraction and not a
    // running total. A change in it means that the timings before and after cover different
    // results.
    found = contacts.emails.size() + contacts.phones.size() + contacts.social_links.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["contacts"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page().size()));
}
BENCHMARK(BM_ExtractFromHtml)->Unit(benchmark::kMillisecond);

// The non-parse pieces on their own, to show where the rest of the time goes.
void BM_DecodeReferences(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ft::decode_html_references(page()));
}
BENCHMARK(BM_DecodeReferences)->Unit(benchmark::kMillisecond);

void BM_VisibleText(benchmark::State& state) {
  // Parsed once outside the loop; each iteration takes the text from the same tree again and
  // cleans it.
  ft::HtmlDocument document(page());
  for (auto _ : state) benchmark::DoNotOptimize(ft::clean_text(document.visible_text()));
}
BENCHMARK(BM_VisibleText)->Unit(benchmark::kMillisecond);

void BM_PatternSearches(benchmark::State& state) {
  const std::string decoded = ft::decode_html_references(page());
  // The temporary document lives until the end of this full expression, so it is still there while
  // its text is being cleaned.
  const std::string visible = ft::clean_text(ft::HtmlDocument(page()).visible_text());
  // The patterns are constructed before the loop, which keeps their setup out of the search time.
  const ft::Pattern email(ft::EMAIL_RE, true), phone(ft::PHONE_RE), obfuscated(ft::OBFUSCATED_EMAIL_RE, true);
  for (auto _ : state) {
    std::size_t matches = 0;
    auto count = [&](const ft::Pattern::Groups&) { ++matches; };
    // The email search runs over the whole decoded markup, attributes and scripts included, while
    // the other two see only the cleaned visible text.
    email.for_each_match(decoded, count);
    phone.for_each_match(visible, count);
    obfuscated.for_each_match(visible, count);
    benchmark::DoNotOptimize(matches);
  }
}
BENCHMARK(BM_PatternSearches)->Unit(benchmark::kMillisecond);

}  // namespace
