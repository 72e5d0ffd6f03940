/*
 * Holds the SQL that creates the result tables and the indexes on leads. The tables must come
 * first, as an index cannot be created on a missing table. Running the statements again changes
 * nothing, and for the same reason a column added here does not reach a table that already exists.
 */
#include "store/schema.h"

namespace ft {

// AUTOINCREMENT keeps the id of a deleted row from being given out again, so a higher id means a
// later insert. UNIQUE allows many NULLs but only one empty text, which matters for maps_url and
// website. The pair (provider, source_id) is the conflict target of upsert_directory_sql, which
// fails without that constraint.
const std::array<const char*, 4> CREATE_TABLE_STATEMENTS{
    R"sql(CREATE TABLE IF NOT EXISTS leads (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT,
    category TEXT,
    address TEXT,
    phone TEXT,
    website TEXT,
    email TEXT,
    phone_extra TEXT,
    social_links TEXT,
    contact_page TEXT,
    rating TEXT,
    review_count TEXT,
    opening_hours TEXT,
    maps_url TEXT UNIQUE,
    latitude TEXT,
    longitude TEXT,
    keyword TEXT,
    location TEXT,
    extracted_at TEXT,
    created_at TEXT,
    updated_at TEXT
))sql",
    R"sql(CREATE TABLE IF NOT EXISTS website_scans (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    website TEXT UNIQUE,
    email TEXT,
    phone TEXT,
    social_links TEXT,
    contact_page TEXT,
    status TEXT,
    scanned_at TEXT
))sql",
    R"sql(CREATE TABLE IF NOT EXISTS runs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    keyword TEXT,
    location TEXT,
    max_results INTEGER,
    status TEXT,
    total_saved INTEGER DEFAULT 0,
    total_duplicates INTEGER DEFAULT 0,
    started_at TEXT,
    completed_at TEXT
))sql",
    R"sql(CREATE TABLE IF NOT EXISTS directory_leads (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    provider TEXT NOT NULL,
    source_id TEXT NOT NULL,
    name TEXT,
    category TEXT,
    address TEXT,
    phone TEXT,
    website TEXT,
    email TEXT,
    social_links TEXT,
    contact_page TEXT,
    source_url TEXT,
    latitude TEXT,
    longitude TEXT,
    keyword TEXT,
    location TEXT,
    status TEXT,
    attribution TEXT,
    extracted_at TEXT,
    updated_at TEXT,
    UNIQUE(provider, source_id)
))sql",
};

const std::array<const char*, 3> CREATE_INDEX_STATEMENTS{
    "CREATE INDEX IF NOT EXISTS leads_website ON leads (website)",
    "CREATE INDEX IF NOT EXISTS leads_phone ON leads (phone)",
    // The same expressions as the name and address rule, so that its lookup can use this index.
    "CREATE INDEX IF NOT EXISTS leads_name_address ON leads (lower(name), lower(address))",
};

}  // namespace ft
