#!/usr/bin/env bash
# The error report of a run with inconsistencies, as a user gets it: a demo
# suite root, the demo month with its failing movements, the export in batch
# mode writing the report as PDF; then checks that the PDF holds the header,
# every logged entry and the footer, and renders page 1 as a PNG to look at.
#
#   scripts/error-report-pdf.sh [BUILD_DIR] [OUT_DIR]
#
# BUILD_DIR defaults to ./build (built beforehand), OUT_DIR to
# BUILD_DIR/error-report. Needs poppler-utils (pdftotext, pdftoppm) and
# python3. Prints the PNG's path last.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=$(realpath -m "${1:-$ROOT/build}")
OUT_DIR=$(realpath -m "${2:-$BUILD_DIR/error-report}")
BIN=$BUILD_DIR/bin

say() { printf '==> %s\n' "$*" >&2; }
die() { printf 'error-report-pdf: %s\n' "$*" >&2; exit 1; }

for tool in pdftotext pdftoppm python3; do
  command -v "$tool" >/dev/null || die "$tool missing (apt-get install poppler-utils python3)"
done
for exe in valtiq-db valtiq-host; do
  [[ -x $BIN/$exe ]] || die "$BIN/$exe missing: build first (cmake --build $BUILD_DIR)"
done

# The suite root of the demo: pinned regional settings and one SQLite alias,
# as ./run demo writes it.
SUITE=$OUT_DIR/suite-root
rm -rf -- "$SUITE"
# shellcheck source=scripts/suite-root.sh
source "$(dirname "${BASH_SOURCE[0]}")/suite-root.sh"
write_suite_root "$SUITE" "$(printf '[DEMO]\nDriver=SQLITE\nDatabase=Datos/demo.db')"
export VALTIQ_ROOT=$SUITE
unset VALTIQ_PASSWORD
export QT_QPA_PLATFORM=offscreen

say "demo database under $SUITE"
"$BIN/valtiq-db" init --alias DEMO >/dev/null
"$BIN/valtiq-db" demo --alias DEMO --month 2023-01 --seed 1 --with-errors >/dev/null

PDF=$OUT_DIR/errores.pdf
rm -f -- "$PDF"
say "export of 01/01/2023 to 31/01/2023 with the error report"
rc=0
"$BIN/valtiq-host" --batch --alias DEMO --user ADMIN --company 1 \
    --from 01/01/2023 --to 31/01/2023 --report "$PDF" >"$OUT_DIR/host.log" 2>&1 || rc=$?
# 1: the run ended with inconsistencies, which is what the demo is for.
[[ $rc -eq 1 ]] || { cat "$OUT_DIR/host.log" >&2; die "valtiq-host ended with status $rc, expected 1"; }
[[ -s $PDF ]] || die "no report written to $PDF"

# The entries the demo's failing movements must log: an account missing from
# the company's set-up, a third party missing from the master, an empty
# related code.
DB=$SUITE/Datos/demo.db
python3 - "$DB" >"$OUT_DIR/expected.txt" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
q = lambda sql: [r[0] for r in db.execute(sql)]
company = q("SELECT COD_EMPR FROM gn_empre WHERE COD_EMPR = 1")[0]
lines = [q("SELECT NOM_EMPR FROM gn_empre WHERE COD_EMPR = 1")[0],
         "NIT: " + q("SELECT NIT_EMPR FROM gn_empre WHERE COD_EMPR = 1")[0],
         "Archivo Plano Contable Solmarenta",
         "Log de Inconsistencias",
         "Página: 1"]
for account in q("SELECT DISTINCT m.COD_CUEN FROM nm_ncmov m WHERE NOT EXISTS (SELECT 1 FROM nm_ncmco c "
                 "WHERE c.COD_EMPR = 1 AND c.COD_CUEN = m.COD_CUEN AND c.COD_CONT = m.COD_CONT)"):
    lines.append("Cuenta Contable no Existe en Maestro de Cuentas. [%s]" % account.rstrip())
for third in q("SELECT DISTINCT m.COD_TERC FROM nm_ncmov m JOIN nm_ncmco c ON c.COD_EMPR = 1 "
               "AND c.COD_CUEN = m.COD_CUEN AND c.COD_CONT = m.COD_CONT WHERE c.MAN_TERC = 'S' "
               "AND NOT EXISTS (SELECT 1 FROM gn_terce t WHERE t.cod_empr = 1 AND t.cod_terc = m.COD_TERC)"):
    lines.append("Tercero no Existe en Maestro de Tercero. [%d]" % int(third))
if q("SELECT COUNT(*) FROM nm_ncmov WHERE CAM_RELA = ''")[0]:
    lines.append("'' is not a valid integer value")
lines += ["ValtiQ: ", "Usuario: ADMIN"]
print("\n".join(lines))
PY
entries=$(grep -c -e '^Cuenta' -e '^Tercero' -e "^''" "$OUT_DIR/expected.txt" || true)
[[ $entries -eq 3 ]] || die "the demo should log 3 entries, its data gives $entries"

pdftotext -layout "$PDF" "$OUT_DIR/errores.txt"
missing=0
while IFS= read -r want; do
  if ! grep -qF -- "$want" "$OUT_DIR/errores.txt"; then
    printf 'missing from the PDF: %s\n' "$want" >&2
    missing=1
  fi
done <"$OUT_DIR/expected.txt"
# The run logs nothing but the three entries: no other list line.
logged=$(grep -c -e 'no Existe en Maestro' -e 'is not a valid' "$OUT_DIR/errores.txt" || true)
[[ $logged -eq $entries ]] || { printf 'the PDF lists %s entries, expected %s\n' "$logged" "$entries" >&2; missing=1; }
[[ $missing -eq 0 ]] || die "the report lacks texts (see $OUT_DIR/errores.txt)"
say "the PDF holds the header, the $entries entries and the footer"

rm -f -- "$OUT_DIR"/errores-*.png
pdftoppm -png -r 80 -f 1 -l 1 "$PDF" "$OUT_DIR/errores"
ls "$OUT_DIR"/errores-*.png
