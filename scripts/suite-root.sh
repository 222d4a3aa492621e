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
