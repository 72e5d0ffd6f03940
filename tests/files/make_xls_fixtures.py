#!/usr/bin/env python3
"""Writes the small legacy XLS workbooks of tests/fixtures/workbooks/xls/, each showing one thing a
reader of real workbooks must get right: every kind of cell record, shared strings continued across
records, chart substreams, BIFF5 code-page text, stream names in capitals, the mini stream, a short
last sector, a password, an older format, a compound file that holds no workbook, and an XLSX
workbook encrypted with a password (which is a compound file too).

usage: python3 tests/files/make_xls_fixtures.py [OUTPUT_FOLDER]
       python3 tests/files/make_xls_fixtures.py --check FOLDER   (exit 1 when a file there differs)
"""
import os
import struct
import sys

SECTOR = 512
MINI_SECTOR = 64
MINI_CUTOFF = 4096
FREE, END, FAT_SECTOR, NO_ENTRY = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF

# --- compound file ---------------------------------------------------------------------------


def chunks(data, size):
    return [data[i:i + size].ljust(size, b"\0") for i in range(0, len(data), size)]


def directory_entry(name, kind, start, size, child=NO_ENTRY, right=NO_ENTRY):
    encoded = (name + "\0").encode("utf-16-le")
    return (encoded.ljust(64, b"\0") + struct.pack("<HBB", len(encoded), kind, 1) +
            struct.pack("<III", NO_ENTRY, right, child) + b"\0" * 36 + struct.pack("<III", start, size, 0))


def compound_file(streams, cut_last_sector=0):
    """A compound file of 512-byte sectors whose root holds `streams` (name, bytes) in that order:
    those below the cutoff in the mini stream, the others in sectors of their own, the last stream
    last in the file. `cut_last_sector` bytes of padding are left off the end."""
    mini_stream, mini_fat, starts = b"", [], []
    for name, data in streams:
        if len(data) >= MINI_CUTOFF:
            starts.append(None)
            continue
        first = len(mini_stream) // MINI_SECTOR
        count = max(1, -(-len(data) // MINI_SECTOR))
        mini_fat += [first + i + 1 for i in range(count - 1)] + [END]
        mini_stream += data.ljust(count * MINI_SECTOR, b"\0")
        starts.append(first)
    # The chains in file order after the FAT: directory, mini FAT, mini stream, large streams.
    chains = [None, b"".join(struct.pack("<I", n) for n in mini_fat), mini_stream]
    chains += [data for name, data in streams if len(data) >= MINI_CUTOFF]
    directory_sectors = -(-(len(streams) + 1) * 128 // SECTOR)
    data_sectors = directory_sectors + sum(-(-len(c) // SECTOR) for c in chains[1:])
    fat_sectors = 1
    while fat_sectors * SECTOR // 4 < data_sectors + fat_sectors:
        fat_sectors += 1
    fat = [FAT_SECTOR] * fat_sectors
    chain_starts = []

    def allocate(count):
        if count == 0:
            chain_starts.append(END)
            return
        chain_starts.append(len(fat))
        fat.extend([len(fat) + i + 1 for i in range(count - 1)] + [END])

    allocate(directory_sectors)
    for chain in chains[1:]:
        allocate(-(-len(chain) // SECTOR))
    large = iter(chain_starts[3:])
    entries = [directory_entry("Root Entry", 5, chain_starts[2] if mini_stream else END, len(mini_stream),
                               child=1 if streams else NO_ENTRY)]
    for index, ((name, data), start) in enumerate(zip(streams, starts)):
        right = index + 2 if index + 1 < len(streams) else NO_ENTRY
        entries.append(directory_entry(name, 2, next(large) if start is None else start, len(data), right=right))
    chains[0] = b"".join(entries).ljust(directory_sectors * SECTOR, b"\0")
    fat += [FREE] * (fat_sectors * SECTOR // 4 - len(fat))
    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16 +
              struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6 +
              struct.pack("<IIIIIIIII", 0, fat_sectors, chain_starts[0], 0, MINI_CUTOFF,
                          chain_starts[1] if mini_fat else END, -(-len(mini_fat) * 4 // SECTOR), END, 0) +
              b"".join(struct.pack("<I", n) for n in list(range(fat_sectors)) + [FREE] * (109 - fat_sectors)))
    body = b"".join(struct.pack("<I", n) for n in fat)
    for chain in chains:
        body += b"".join(chunks(chain, SECTOR))
    content = header + body
    return content[:len(content) - cut_last_sector]


# --- BIFF records ----------------------------------------------------------------------------


def record(kind, body):
    return struct.pack("<HH", kind, len(body)) + body


def bof(substream, version=0x0600):
    extra = b"\0" * 12 if version == 0x0600 else b"\0" * 4
    return record(0x0809, struct.pack("<HH", version, substream) + extra)


WORKBOOK_GLOBALS, WORKSHEET, CHART = 0x0005, 0x0010, 0x0020
EOF = record(0x000A, b"")


def unicode_string(text, length_bytes=2):
    """An XLUnicodeString: compressed when every character fits in one byte."""
    try:
        characters, flags = text.encode("latin-1"), 0
    except UnicodeEncodeError:
        characters, flags = text.encode("utf-16-le"), 1
    count = len(characters) // (2 if flags else 1)
    return struct.pack("<H" if length_bytes == 2 else "<B", count) + bytes([flags]) + characters


def code_page_string(text, length_bytes=2, code_page="cp1252"):
    encoded = text.encode(code_page)
    return struct.pack("<H" if length_bytes == 2 else "<B", len(encoded)) + encoded


class Workbook:
    """A workbook stream: globals, then one substream per sheet, with BOUNDSHEET offsets filled in."""

    def __init__(self, biff8=True, code_page=1200):
        self.biff8 = biff8
        self.version = 0x0600 if biff8 else 0x0500
        self.globals = [record(0x0042, struct.pack("<H", code_page))]
        # Format 14 is a date; a custom one shows a time of day; XF 0 is General.
        self.globals.append(self.format(164, "hh:mm:ss"))
        for number_format in (0, 14, 164, 22):
            self.globals.append(record(0x00E0, struct.pack("<HH", 0, number_format) + b"\0" * (16 if biff8 else 12)))
        self.sheets = []

    def text(self, text, length_bytes=2):
        return unicode_string(text, length_bytes) if self.biff8 else code_page_string(text, length_bytes)

    def format(self, index, code):
        return record(0x041E, struct.pack("<H", index) + self.text(code, 2 if self.biff8 else 1))

    def sheet(self, name, records, kind=0, substream=WORKSHEET):
        self.sheets.append((name, kind, bof(substream, self.version) + b"".join(records) + EOF))

    def bytes(self, globals_after=()):
        def boundsheets(offsets):
            return b"".join(record(0x0085, struct.pack("<IBB", offset, 0, kind) + self.text(name, 1))
                            for (name, kind, _), offset in zip(self.sheets, offsets))
        head = bof(WORKBOOK_GLOBALS, self.version) + b"".join(self.globals)
        tail = b"".join(globals_after) + EOF
        offset = len(head) + len(boundsheets([0] * len(self.sheets))) + len(tail)
        offsets = []
        for _, _, substream in self.sheets:
            offsets.append(offset)
            offset += len(substream)
        return head + boundsheets(offsets) + tail + b"".join(s for _, _, s in self.sheets)


def cell(row, column, xf=0):
    return struct.pack("<HHH", row, column, xf)


def label(workbook, row, column, text):
    return record(0x0204, cell(row, column) + workbook.text(text))


def label_sst(row, column, index):
    return record(0x00FD, cell(row, column) + struct.pack("<I", index))


def number(row, column, value, xf=0):
    return record(0x0203, cell(row, column, xf) + struct.pack("<d", value))


def rk_value(value):
    if value == int(value) and -(1 << 29) <= value < (1 << 29):
        return (int(value) << 2 | 2) & 0xFFFFFFFF
    hundred = round(value * 100)
    if hundred == value * 100 and -(1 << 29) <= hundred < (1 << 29):
        return (hundred << 2 | 3) & 0xFFFFFFFF
    raise ValueError(value)


def rk(row, column, value, xf=0):
    return record(0x027E, cell(row, column, xf) + struct.pack("<I", rk_value(value)))


def mulrk(row, first_column, values):
    body = struct.pack("<HH", row, first_column)
    body += b"".join(struct.pack("<HI", 0, rk_value(v)) for v in values)
    return record(0x00BD, body + struct.pack("<H", first_column + len(values) - 1))


def formula(row, column, result):
    return record(0x0006, cell(row, column) + result + struct.pack("<HI", 0, 0) + b"\0\0")


def formula_number(row, column, value):
    return formula(row, column, struct.pack("<d", value))


def formula_special(row, column, kind, value=0):
    return formula(row, column, bytes([kind, 0, value, 0, 0, 0, 0xFF, 0xFF]))


def boolerr(row, column, value, is_error):
    return record(0x0205, cell(row, column) + bytes([value, is_error]))


def continued(kind, segments):
    """The record `kind` holding the first segment, then a CONTINUE record for each further one."""
    return record(kind, segments[0]) + b"".join(record(0x003C, segment) for segment in segments[1:])


# --- the fixtures ----------------------------------------------------------------------------


def cells_workbook():
    """Every kind of cell the reader takes, the last in the last row and column a BIFF8 sheet has."""
    book = Workbook()
    book.sheet("Websites", [
        record(0x0200, struct.pack("<IIHHH", 0, 65536, 0, 256, 0)),
        label(book, 0, 0, "label.example"),
        record(0x00D6, cell(0, 1) + book.text("rich.example") + struct.pack("<H", 1) + struct.pack("<HH", 0, 1)),
        label(book, 0, 2, "caf\u00e9-\u20ac.example"),
        number(1, 0, 42),
        number(1, 1, 3.25),
        rk(1, 2, 7),
        rk(1, 3, -1.5),
        mulrk(2, 0, [1, 2.5, 300]),
        number(3, 0, 45306, xf=1),
        number(3, 1, 0.4375, xf=2),
        number(3, 2, 45306.4375, xf=3),
        formula_number(4, 0, 12.5),
        formula_special(4, 1, 0),
        record(0x0207, book.text("http://formula.example/")),
        formula_special(4, 2, 1, 1),
        formula_special(4, 3, 2, 0x07),
        formula_special(4, 4, 3),
        boolerr(5, 0, 1, 0),
        boolerr(5, 1, 0, 0),
        boolerr(5, 2, 0x2A, 1),
        # A text formula whose STRING record never comes gives nothing.
        formula_special(6, 0, 0),
        number(6, 1, 8),
        label(book, 65535, 255, "far.example"),
    ])
    book.sheet("Second", [label(book, 0, 0, "second-sheet.example")])
    return compound_file([("Workbook", book.bytes())])


def shared_strings_workbook():
    """Shared strings that run on into CONTINUE records as Excel and other writers split them."""
    book = Workbook()
    strings = [
        ("first.example", 0, b""),
        # Compressed characters continued as two-byte ones: the CONTINUE's own flag byte decides.
        ("split-\u0101.example", None, b""),
        # Formatting runs that spill into the next CONTINUE, after a string that fits.
        ("rich.example", 0x08, struct.pack("<HH", 0, 1) * 3),
        ("after-rich.example", 0, b""),
        # A phonetic block after the characters.
        ("phonetic.example", 0x04, b"\x01\x02\x03\x04\x05\x06"),
        ("last.example", 0, b""),
    ]
    segments = [struct.pack("<II", len(strings) + 2, len(strings))]
    for text, flags, extra in strings:
        if flags is None:
            # "split-" compressed in the SST record, the rest as UTF-16 in a CONTINUE whose first
            # byte is the flag byte of the characters it continues.
            head, rest = "split-", text[len("split-"):]
            segments[-1] += struct.pack("<HB", len(text), 0) + head.encode("latin-1")
            segments.append(b"\x01" + rest.encode("utf-16-le"))
            segments.append(b"")
            continue
        header = struct.pack("<HB", len(text), flags)
        if flags & 0x08:
            header += struct.pack("<H", len(extra) // 4)
        if flags & 0x04:
            header += struct.pack("<I", len(extra))
        segments[-1] += header + text.encode("latin-1")
        if flags & 0x08:
            # The runs are cut in two, with no flag byte between.
            segments[-1] += extra[:5]
            segments.append(extra[5:])
        else:
            segments[-1] += extra
    sst = continued(0x00FC, segments)
    book.sheet("Websites", [label_sst(0, i, i) for i in range(len(strings))] + [label_sst(1, 0, 99)])
    return compound_file([("Workbook", book.bytes(globals_after=[sst]))])


def chart_workbook():
    """A chart sheet listed first, a worksheet with an embedded chart of its own dimensions, and an
    address after the chart."""
    book = Workbook()
    chart_records = [record(0x0200, struct.pack("<IIHHH", 0, 4, 0, 2, 0)), label(book, 0, 0, "chart.example")]
    book.sheet("Chart1", chart_records, kind=2, substream=CHART)
    book.sheet("Websites", [
        record(0x0200, struct.pack("<IIHHH", 0, 3, 0, 1, 0)),
        label(book, 0, 0, "before-chart.example"),
        bof(CHART) + b"".join(chart_records) + EOF,
        label(book, 2, 0, "after-chart.example"),
    ])
    return compound_file([("Workbook", book.bytes())])


def biff5_workbook():
    """Excel 95 text in the Windows code page, in a stream named BOOK."""
    book = Workbook(biff8=False, code_page=1252)
    book.sheet("Websites", [
        label(book, 0, 0, "caf\u00e9.example"),
        record(0x00D6, cell(1, 0) + book.text("\u20ac-rich.example") + b"\x01\x00\x01"),
        number(2, 0, 45306, xf=1),
        formula_special(3, 0, 0),
        record(0x0207, book.text("http://formula5.example/")),
    ])
    return compound_file([("BOOK", book.bytes())])


def large_workbook():
    """A workbook stream above the mini-stream cutoff, named in capitals, that ends the file short
    of a whole sector."""
    book = Workbook()
    rows = [label(book, row, 0, f"row{row}.example") for row in range(300)]
    book.sheet("Websites", rows)
    stream = book.bytes()
    assert len(stream) >= MINI_CUTOFF and len(stream) % SECTOR != 0
    return compound_file([("WORKBOOK", stream)], cut_last_sector=SECTOR - len(stream) % SECTOR)


def password_workbook():
    book = Workbook()
    book.globals.insert(0, record(0x002F, struct.pack("<HHH", 1, 1, 1) + b"\0" * 48))
    book.sheet("Websites", [label(book, 0, 0, "secret.example")])
    return compound_file([("Workbook", book.bytes())])


def biff4_workbook():
    """An Excel 4.0 worksheet file: a bare BIFF4 stream, no compound file."""
    return (record(0x0409, struct.pack("<HHH", 0, 0x0010, 0)) +
            record(0x0004, cell(0, 0)[:4] + b"\0\0\0" + code_page_string("old.example", 1)) + EOF)


def biff3_in_compound_file():
    """An older-format workbook stream inside a compound file."""
    return compound_file([("Book", record(0x0209, struct.pack("<HHH", 0, 0x0010, 0)) + EOF)])


def word_document():
    return compound_file([("WordDocument", b"\xEC\xA5" + b"\0" * 100)])


def encrypted_xlsx():
    """A password-protected XLSX workbook: a compound file holding the encrypted package."""
    return compound_file([("EncryptionInfo", b"\x04\x00\x04\x00" + b"\0" * 60),
                          ("EncryptedPackage", struct.pack("<Q", 1000) + b"\x5A" * 1000)])


FIXTURES = {
    "cells.xls": cells_workbook,
    "shared-strings-continued.xls": shared_strings_workbook,
    "charts.xls": chart_workbook,
    "biff5-code-page.xls": biff5_workbook,
    "large-capitals-short-last-sector.xls": large_workbook,
    "password.xls": password_workbook,
    "biff4.xls": biff4_workbook,
    "biff3-in-compound-file.xls": biff3_in_compound_file,
    "word-document.xls": word_document,
    "encrypted.xlsx": encrypted_xlsx,
}

def check(folder):
    stale = []
    for name, make in FIXTURES.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path) or open(path, "rb").read() != make():
            stale.append(name)
    for name in stale:
        print(f"{name} differs from what this script makes; run it again", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2]))
    folder = sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/workbooks/xls"
    os.makedirs(folder, exist_ok=True)
    for name, make in FIXTURES.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(make())
