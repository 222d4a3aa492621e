# shellcheck shell=bash
# Sourced by ./run and the scripts beside this file.
#
# write_suite_root ROOT ALIAS-SECTION: a suite root with pinned regional
# settings (the run reads the same on any machine) and one connection alias.
write_suite_root() {
  local root=$1 alias_section=$2
  mkdir -p "$root/Version"
  cat >"$root/Version/Textos.ini" <<'INI'
[ConfiguracionRegional]
DecimalSeparator=.
ThousandSeparator=,
DateSeparator=/
TimeSeparator=:
ShortDateFormat=dd/mm/yyyy
LongTimeFormat=hh:nn:ss
ShortMonthNames=ene,feb,mar,abr,may,jun,jul,ago,sep,oct,nov,dic
LongMonthNames=enero,febrero,marzo,abril,mayo,junio,julio,agosto,septiembre,octubre,noviembre,diciembre

[Plataforma]
CodigoPaginaAnsi=1252
INI
  printf '%s\n' "$alias_section" >"$root/Version/Conexiones.ini"
}

# print_flat_file_lines ROOT FILE N: the first N lines of a flat file of the
# suite root ROOT, indented, decoded from the Windows code page of its
# Textos.ini (1252 when it names none) to UTF-8 for the terminal.
print_flat_file_lines() {
  local root=$1 file=$2 count=$3 codepage
  codepage=$(sed -n 's/^CodigoPaginaAnsi=\([0-9]*\).*/\1/p' "$root/Version/Textos.ini" 2>/dev/null | head -n 1)
  head -n "$count" "$file" | tr -d '\r' | iconv -f "CP${codepage:-1252}" -t UTF-8 | sed 's/^/  /'
}
