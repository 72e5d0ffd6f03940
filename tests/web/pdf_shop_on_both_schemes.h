#pragma once
// "shop.test" on loopback over https (trusted through a CA file) and over http, where every
// page is a PDF: both of the scanner's attempts reach a server, and both are refused.
#include <string>

#include "quick_http_settings.h"
#include "support/loopback_server.h"
#include "support/self_signed_certificate.h"
#include "support/temp_folder.h"

namespace ft::test {

class PdfShopOnBothSchemes {
 public:
  PdfShopOnBothSchemes() : certificate_({"shop.test"}), secure_(certificate_) {
    certificate_.write_pem(folder_ / "ca.pem");
    for (LoopbackServer* site : {&secure_, &plain_}) {
      site->page("/", "%PDF-1.7", "application/pdf");
      site->start();
    }
  }

  HttpSettings http_settings() const {
    HttpSettings settings = quick_http_settings();
    settings.ca_file = (folder_ / "ca.pem").string();
    settings.connect_to = {"shop.test:443:127.0.0.1:" + std::to_string(secure_.port()),
                           "shop.test:80:127.0.0.1:" + std::to_string(plain_.port())};
    return settings;
  }

  const LoopbackServer& secure() const { return secure_; }
  const LoopbackServer& plain() const { return plain_; }

 private:
  SelfSignedCertificate certificate_;
  TempFolder folder_;
  LoopbackServer secure_;
  LoopbackServer plain_;
};

}  // namespace ft::test
