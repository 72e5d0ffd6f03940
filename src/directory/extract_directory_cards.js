// Harvests the company listings of a directory results page. Evaluated by the browser as a
// function of no arguments; reads the page only and returns
// {page_title, page_heading, results: [{name, website, profile_url, card_text, social_links}]}.
() => {
  const MAX_RESULTS = 1000;
  const MAX_CARD_TEXT = 5000;
  const MAX_SOCIAL_LINKS = 10;
  const SOCIAL_DOMAINS = [
    "facebook.com", "instagram.com", "linkedin.com", "twitter.com", "x.com", "youtube.com", "tiktok.com",
  ];
  const CARD_SELECTOR =
    "article,[data-testid*='card'],[class*='company-card'],[class*='agency-card'],[class*='listing-card']," +
    "[class*='provider-card'],[class*='result-card'],[class*='company_item'],[class*='agency_item']";
  const CARD_CLASS_WORDS = ["card", "company", "agency", "listing", "provider", "result", "profile", "vendor"];
  const LISTING_CHROME_RE = new RegExp(
    "^(all\\s+.*(?:agenc(?:y|ies)|consultants?|companies|firms)|popular searches|post details|get quotes|" +
      "compare|write|get started(?:\\s+for.*)?|about(?:\\s+.*)?|legal\\s*(?:&|and)\\s*compliance|" +
      "for agencies(?:\\s+and.*)?|still have questions\\??)$",
    "i");
  const ORGANISATION_TYPE_RE = /(Organization|LocalBusiness|ProfessionalService)/i;

  const withoutWww = (host) => host.toLowerCase().replace(/^www\./, "");
  const sourceHost = withoutWww(location.hostname);
  const brand = sourceHost.split(".")[0].replace(/[-_]/g, "");
  const results = [];
  const seen = new Set();

  const text = (element) => {
    if (!element) return "";
    const rendered = element.innerText || element.textContent || "";
    return rendered.replace(/\s+/g, " ").trim();
  };

  const resolve = (address) => {
    try {
      return new URL(address, location.href);
    } catch (error) {
      return null;
    }
  };

  // An address the URL parser rejects counts as absent, so one malformed link cannot end the run.
  const absolute = (address) => {
    const url = address ? resolve(address) : null;
    return url ? url.href : "";
  };

  const isSocial = (address) => {
    const url = resolve(address);
    if (!url) return false;
    const host = withoutWww(url.hostname);
    return SOCIAL_DOMAINS.some((domain) => host === domain || host.endsWith("." + domain));
  };

  const isExternal = (address) => {
    const url = resolve(address);
    if (!url) return false;
    if (url.protocol !== "http:" && url.protocol !== "https:") return false;
    if (!url.hostname) return false;
    return withoutWww(url.hostname) !== sourceHost;
  };

  const cleanName = (value) =>
    String(value || "")
      .replace(/^see\s+/i, "")
      .replace(/^visit\s+/i, "")
      .replace(/\s+(website|reviews?|profile|insights)$/i, "")
      .replace(/^website\s+/i, "")
      .replace(/\s+/g, " ")
      .trim();

  const genericName = (value) => {
    if (!value || value.length < 2 || value.length > 120) return true;
    if (/^(home|menu|contact|about|services?|reviews?|visit website|website|learn more|read more|view profile)$/i.test(value)) {
      return true;
    }
    if (/^(top|best|list of|find |why |how |need help|related )/i.test(value)) return true;
    if (LISTING_CHROME_RE.test(value)) return true;
    if (value.toLowerCase().replace(/[-_\s]/g, "") === brand) return true;
    return ["seo agencies", "agency directory", "companies"].includes(value.toLowerCase());
  };

  const classOf = (element) => String(element.getAttribute("class") || "").toLowerCase();
  const hasCardWord = (className) => CARD_CLASS_WORDS.some((word) => className.includes(word));

  const nearestCard = (element) => {
    const marked = element.closest(CARD_SELECTOR);
    if (marked && text(marked).length < 6000) return marked;
    let outermost = null;
    let node = element;
    for (let visited = 0; node && visited < 7; visited += 1, node = node.parentElement) {
      const length = text(node).length;
      const links = node.querySelectorAll("a[href]").length;
      if (length < 20 || length > 3500 || links < 1 || links > 30) continue;
      if (node.tagName === "ARTICLE" || node.tagName === "LI" || hasCardWord(classOf(node))) return node;
      outermost = node;
    }
    return outermost || element.parentElement || element;
  };

  const addResult = (rawName, website, profile, card) => {
    const name = cleanName(rawName);
    if (genericName(name)) return;
    const websiteUrl = absolute(website);
    const profileUrl = absolute(profile);
    const key = (websiteUrl || profileUrl || name).toLowerCase();
    if (!key || seen.has(key)) return;
    seen.add(key);
    const cardText = (card.innerText || card.textContent || "")
      .replace(/[ \t]+/g, " ")
      .replace(/\n{3,}/g, "\n\n")
      .trim()
      .slice(0, MAX_CARD_TEXT);
    const socialLinks = Array.from(card.querySelectorAll("a[href]"))
      .map((link) => absolute(link.getAttribute("href")))
      .filter((address) => address && isSocial(address))
      .slice(0, MAX_SOCIAL_LINKS);
    results.push({
      name,
      website: websiteUrl,
      profile_url: profileUrl,
      card_text: cardText,
      social_links: socialLinks,
    });
  };

  // Pass 1: links labelled as the company's website that leave the directory.
  for (const link of document.querySelectorAll("a[href]")) {
    const href = link.getAttribute("href");
    const label =
      text(link) + " " + (link.getAttribute("aria-label") || "") + " " + (link.getAttribute("title") || "");
    if (!isExternal(href) || isSocial(href)) continue;
    if (!/(visit|view|see|official)?\s*(web\s*site|website|company site)/i.test(label)) continue;
    const card = nearestCard(link);
    const heading = card.querySelector("h2,h3,h4,[class*='company-name'],[class*='agency-name'],[class*='title']");
    const name = cleanName(text(heading) || label);
    const profile = Array.from(card.querySelectorAll("a[href]")).find(
      (candidate) => !isExternal(candidate.getAttribute("href")) && cleanName(text(candidate)) === name);
    addResult(name, href, profile ? profile.getAttribute("href") : "", card);
  }

  // Pass 2: headings inside containers that look like listing cards.
  for (const heading of document.querySelectorAll("h2,h3,h4")) {
    const name = cleanName(text(heading));
    if (genericName(name)) continue;
    const card = nearestCard(heading);
    const headingLink = heading.querySelector("a[href]") || heading.closest("a[href]");
    const cardLinks = Array.from(card.querySelectorAll("a[href]"));
    const websiteLink = cardLinks.find((link) => {
      const href = link.getAttribute("href");
      return isExternal(href) && !isSocial(href) && !/google\.|apple\.|youtube\./i.test(href);
    });
    const profileLink =
      headingLink && !isExternal(headingLink.getAttribute("href"))
        ? headingLink
        : cardLinks.find((link) => {
            const href = link.getAttribute("href");
            return !isExternal(href) && /(company|agency|profile|provider|vendor)/i.test(href);
          });
    if (websiteLink || profileLink || hasCardWord(classOf(card))) {
      addResult(
        name,
        websiteLink ? websiteLink.getAttribute("href") : "",
        profileLink ? profileLink.getAttribute("href") : "",
        card);
    }
  }

  // Pass 3: organisations published as JSON-LD structured data. A page may publish any JSON value
  // where text belongs: a number keeps its text and anything else reads as empty, so that nothing
  // the page nests, however deep, comes back inside the payload.
  const textOf = (value) => (typeof value === "string" ? value : typeof value === "number" ? String(value) : "");
  const visit = (value) => {
    if (!value) return;
    if (Array.isArray(value)) {
      for (const item of value) visit(item);
      return;
    }
    if (typeof value !== "object") return;
    const rawType = value["@type"];
    const type = Array.isArray(rawType) ? rawType.join(" ") : rawType ? String(rawType) : "";
    if (ORGANISATION_TYPE_RE.test(type) && value.name) {
      let address = "";
      if (typeof value.address === "string") {
        address = value.address;
      } else if (value.address && typeof value.address === "object") {
        address = Object.values(value.address).filter((part) => typeof part === "string").join(", ");
      }
      const website = textOf(value.url);
      const profile = textOf(value["@id"]);
      const key = (website || profile || String(value.name)).toLowerCase();
      if (!seen.has(key)) {
        seen.add(key);
        if (typeof value.name !== "string") throw new TypeError("the organisation's name is not text");
        results.push({
          name: cleanName(value.name),
          website,
          profile_url: profile,
          card_text: [address, textOf(value.telephone), textOf(value.email)].filter((part) => part).join("\n"),
          social_links: Array.isArray(value.sameAs)
            ? value.sameAs.filter((link) => typeof link === "string" && isSocial(link))
            : [],
        });
      }
    }
    if (Array.isArray(value.itemListElement) && value.itemListElement.length) {
      visit(value.itemListElement.map((item) => (item && item.item) || item));
    }
    if (value["@graph"]) visit(value["@graph"]);
  };
  for (const script of document.querySelectorAll("script[type='application/ld+json']")) {
    try {
      visit(JSON.parse(script.textContent));
    } catch (error) {
      // An unreadable structured-data block is skipped; the next one is still read.
    }
  }

  return {
    page_title: document.title,
    page_heading: text(document.querySelector("h1")) || document.title,
    results: results.slice(0, MAX_RESULTS),
  };
}
