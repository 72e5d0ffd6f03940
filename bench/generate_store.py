#!/usr/bin/env python3
"""Writes a lead store holding 100,000 map leads, 100,000 website scans and 100,000 directory
leads, in the store's exact schema, to measure how fast the window starts on a full store.

usage: python3 bench/generate_store.py DIR/data/leads.db
"""
import datetime
import os
import sqlite3
import sys

ROWS = 100_000

# The same tables, in the same order, as the application creates them.
SCHEMA = [
    """CREATE TABLE IF NOT EXISTS leads (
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
)""",
    """CREATE TABLE IF NOT EXISTS website_scans (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    website TEXT UNIQUE,
    email TEXT,
    phone TEXT,
    social_links TEXT,
    contact_page TEXT,
    status TEXT,
    scanned_at TEXT
)""",
    """CREATE TABLE IF NOT EXISTS runs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    keyword TEXT,
    location TEXT,
    max_results INTEGER,
    status TEXT,
    total_saved INTEGER DEFAULT 0,
    total_duplicates INTEGER DEFAULT 0,
    started_at TEXT,
    completed_at TEXT
)""",
    """CREATE TABLE IF NOT EXISTS directory_leads (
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
)""",
]

START = datetime.datetime(2024, 5, 1, 9, 0, 0, tzinfo=datetime.timezone.utc)


def stamp(i):
    return (START + datetime.timedelta(seconds=i, microseconds=i * 37 % 1_000_000)).isoformat()


def lead(i):
    site = f"site-{i}.example"
    return (
        f"Business {i}", "Marketing agency", f"{i} Main St, New York, NY 10001", f"+1 212-555-{i % 10000:04d}",
        f"https://{site}/", f"info@{site}, sales@{site}", f"+1 646-555-{i % 10000:04d}",
        f"https://www.linkedin.com/company/{site}, https://www.facebook.com/{site}", f"https://{site}/contact",
        f"{3 + i % 20 / 10:.1f}", str(i % 900), "Monday 9 AM-5 PM; Tuesday 9 AM-5 PM",
        f"https://www.google.com/maps/place/Business+{i}/@40.7{i % 10000:04d},-73.9{i % 10000:04d},17z",
        f"40.7{i % 10000:04d}", f"-73.9{i % 10000:04d}", "SEO agency", "New York",
        stamp(i).replace("+00:00", ""), stamp(i), stamp(i),
    )


def scan(i):
    site = f"scan-{i}.example"
    return (f"https://{site}/", f"info@{site}", f"+44 20 7946 {i % 10000:04d}",
            f"https://www.linkedin.com/company/{site}", f"https://{site}/contact", "Done", stamp(i))


def directory_row(i):
    site = f"agency-{i}.example"
    provider = ("goodfirms", "designrush", "sortlist")[i % 3]
    return (
        provider, f"agency-{i}", f"Agency {i}", "Web Development", "Berlin, Germany", f"+49 30 {i:07d}",
        f"https://{site}/", f"hello@{site}", f"https://www.linkedin.com/company/{site}", f"https://{site}/contact",
        f"https://www.{provider}.example/agency/agency-{i}", "", "", "web development", "Germany", "Collected",
        f"Source: {provider}", stamp(i), stamp(i),
    )


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    path = sys.argv[1]
    if os.path.exists(path):
        sys.exit(f"{path} already exists; remove it first so that no real store is overwritten")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with sqlite3.connect(path) as db:
        for statement in SCHEMA:
            db.execute(statement)
        db.executemany(f"INSERT INTO leads VALUES (NULL{', ?' * 20})", (lead(i) for i in range(ROWS)))
        db.executemany(f"INSERT INTO website_scans VALUES (NULL{', ?' * 7})", (scan(i) for i in range(ROWS)))
        db.executemany(f"INSERT INTO directory_leads VALUES (NULL{', ?' * 19})",
                       (directory_row(i) for i in range(ROWS)))
    db.close()
    print(path)


if __name__ == "__main__":
    main()
