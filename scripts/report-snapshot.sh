#!/usr/bin/env bash
# Writes the error report of the report tests as a PDF and renders its first
# page as a PNG, to look at the page as its reader would.
#
#   scripts/report-snapshot.sh [BUILD_DIR] [OUT_DIR]
#
# BUILD_DIR defaults to ./build, OUT_DIR to BUILD_DIR/snapshots. Needs
# poppler-utils (pdftoppm).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=$(realpath -m "${1:-$ROOT/build}")
OUT_DIR=$(realpath -m "${2:-$BUILD_DIR/snapshots}")
TEST="$BUILD_DIR/tests/report_tst_report"

command -v pdftoppm >/dev/null || { echo "pdftoppm missing: apt-get install poppler-utils" >&2; exit 1; }
cmake --build "$BUILD_DIR" --target report_tst_report >/dev/null
mkdir -p "$OUT_DIR"
PDF="$OUT_DIR/errores.pdf"
QT_QPA_PLATFORM=offscreen VALTIQ_REPORT_SNAPSHOT="$PDF" "$TEST" pdfHoldsTheTexts >/dev/null
pdftoppm -png -r "${VALTIQ_SNAPSHOT_DPI:-60}" -f 1 -l 1 "$PDF" "$OUT_DIR/errores"
ls "$OUT_DIR"/errores*.png
