#!/usr/bin/env bash
# Peak memory and outcome of `ferntrace-cli read-websites` over hostile and very large website
# lists: deeply nested rich text, one value that inflates to 100 MB or 1 GB, one 100 MB line, a
# worksheet of 250 MB of empty elements (the most parsed markup a part may hold), and a legitimate
# workbook of 1,048,576 addresses. Hostile lists must be refused (exit 1 or 2) within
# a small multiple of their size, never crash; the legitimate one must read.
#
# usage: bench/website_list_memory.sh [BUILD_DIR] [CASES...]
#   cases: nested-runs long-cell-100MB long-cell-1GB long-line-100MB.txt long-line-100MB.csv
#          markup-flood rows-1048576 (default: all)
set -euo pipefail

build_dir=${1:-build}
shift || true
cli="$build_dir/src/cli/ferntrace-cli"
[[ -x "$cli" ]] || { echo "build ferntrace-cli first: $cli not found" >&2; exit 1; }
cases=("$@")
[[ ${#cases[@]} -gt 0 ]] ||
  cases=(nested-runs long-cell-100MB long-cell-1GB long-line-100MB.txt long-line-100MB.csv markup-flood
    rows-1048576)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes one list into the folder $1 and prints its file name.
make_list() {
  python3 - "$work" "$1" <<'PY'
import sys, zipfile

folder, case = sys.argv[1], sys.argv[2]
CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/></Types>')
ROOT_RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
WORKBOOK = ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
            '<sheet name="Websites" sheetId="1" r:id="rId1"/></sheets></workbook>')
WORKBOOK_RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                 '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
                 '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
MAIN = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'

def workbook(name, write_sheet, write_strings):
    path = f"{folder}/{name}"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", WORKBOOK)
        z.writestr("xl/_rels/workbook.xml.rels", WORKBOOK_RELS)
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as part:
            write_sheet(part)
        with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as part:
            write_strings(part)
    return name

def one_cell_sheet(part):
    part.write(f'<worksheet {MAIN}><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>'.encode())

def long_string(total):
    def write(part):
        part.write(f'<sst {MAIN}><si><t>'.encode())
        chunk = b"a" * (1 << 20)
        for _ in range(total // len(chunk)):
            part.write(chunk)
        part.write(b"</t></si></sst>")
    return write

def nested_runs(part):
    depth = 100_000
    part.write(f'<sst {MAIN}><si>'.encode() + b"<r>" * depth + b"<t>deep.example</t>" + b"</r>" * depth + b"</si></sst>")

def markup_flood(part):
    part.write(f'<worksheet {MAIN}><sheetData>'.encode())
    chunk = b"<row/>" * (1 << 16)
    for _ in range((250 << 20) // len(chunk)):
        part.write(chunk)
    part.write(b"</sheetData></worksheet>")

def no_strings(part):
    part.write(f'<sst {MAIN}/>'.encode())

ROWS = 1_048_576
def million_rows_sheet(part):
    part.write(f'<worksheet {MAIN}><sheetData>'.encode())
    for row in range(1, ROWS + 1):
        part.write(f'<row r="{row}" spans="1:1"><c r="A{row}" t="s"><v>{row - 1}</v></c></row>'.encode())
    part.write(b"</sheetData></worksheet>")

def million_addresses(part):
    part.write(f'<sst {MAIN} count="{ROWS}" uniqueCount="{ROWS}">'.encode())
    for row in range(ROWS):
        part.write(f"<si><t>https://www.business-number-{row}.example/contact</t></si>".encode())
    part.write(b"</sst>")

def long_line(name, total):
    with open(f"{folder}/{name}", "wb") as out:
        chunk = b"a" * (1 << 20)
        for _ in range(total // len(chunk)):
            out.write(chunk)
        out.write(b".example\n")
    return name

makers = {
    "nested-runs": lambda: workbook("nested-runs.xlsx", one_cell_sheet, nested_runs),
    "long-cell-100MB": lambda: workbook("long-cell-100MB.xlsx", one_cell_sheet, long_string(100 << 20)),
    "long-cell-1GB": lambda: workbook("long-cell-1GB.xlsx", one_cell_sheet, long_string(1 << 30)),
    "long-line-100MB.txt": lambda: long_line("long-line-100MB.txt", 100 << 20),
    "long-line-100MB.csv": lambda: long_line("long-line-100MB.csv", 100 << 20),
    "markup-flood": lambda: workbook("markup-flood.xlsx", markup_flood, no_strings),
    "rows-1048576": lambda: workbook("rows-1048576.xlsx", million_rows_sheet, million_addresses),
}
print(makers[case]())
PY
}

printf '%-22s %12s %6s %8s %14s  %s\n' case "file KiB" exit seconds "peak RSS KiB" "first line of stderr"
for case in "${cases[@]}"; do
  name=$(make_list "$case")
  list="$work/$name"
  status=0
  /usr/bin/time -v -o "$work/time.txt" "$cli" read-websites "$list" >"$work/out.txt" 2>"$work/err.txt" || status=$?
  seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  signal=$(sed -n 's/.*Command terminated by signal //p' "$work/time.txt")
  [[ -n "$signal" ]] && status="sig$signal"
  printf '%-22s %12d %6s %8.2f %14d  %s (%d websites)\n' "$case" "$(($(stat -c %s "$list") / 1024))" "$status" \
    "$seconds" "$peak" "$(head -c 160 "$work/err.txt" | head -n 1)" "$(wc -l <"$work/out.txt")"
  rm -f "$list"
done
