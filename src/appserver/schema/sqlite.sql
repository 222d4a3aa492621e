-- Tables of the payroll accounting export and of the suite masters it reads,
-- for SQLite. Whole numbers INTEGER, floats REAL, texts TEXT, images BLOB;
-- moments are TEXT in the form YYYY-MM-DD HH:MM:SS, so comparisons in SQL
-- order them. Every statement can run again on a database that has them.

-- Payroll accounting movements.
CREATE TABLE IF NOT EXISTS nm_ncmov (
    COD_CONT INTEGER,
    FEC_PROC TEXT,
    COD_IPRO INTEGER,
    CAM_RELA TEXT,
    COD_CONC INTEGER,
    COD_CUEN TEXT,
    SUB_CUE1 TEXT,
    SUB_CUE2 TEXT,
    SUB_CUE3 TEXT,
    SUB_CUE4 TEXT,
    SUB_CUE5 TEXT,
    TIP_CONT TEXT,
    TIP_REGI TEXT,
    VAL_TRAN REAL,
    NAT_TRAN TEXT,
    COD_CCOS INTEGER,
    COD_TERC REAL,
    OBS_ERVA TEXT,
    COD_CLAV TEXT,
    MAN_SCME TEXT,
    NRO_DOCU TEXT,
    FEC_DOCU TEXT,
    EST_MOVI TEXT,
    CCO_RELA TEXT,
    COD_TREL TEXT,
    CAM_ADI1 TEXT,
    CAM_ADI2 TEXT,
    CAM_ADI3 TEXT,
    CAM_ADI4 TEXT,
    CAM_ADI5 TEXT,
    CAM_ADI6 TEXT,
    CAM_ADI7 TEXT,
    CAM_ADI8 TEXT,
    CAM_ADI9 TEXT,
    CAM_AD10 TEXT,
    COD_TCXP TEXT
);
-- Date-led and covering for the export's grouped query: the date range is
-- one index range, read without touching the table; the rows of the range
-- are then grouped.
CREATE INDEX IF NOT EXISTS nm_ncmov_fec_grupo
    ON nm_ncmov (FEC_PROC, COD_CONT, NAT_TRAN, COD_CUEN, COD_TERC, CCO_RELA, CAM_RELA, VAL_TRAN);
-- The movement grid's whole rows by date. Within a date its entries follow
-- the rows' own order, so the table is read nearly in order; through the
-- covering index above they would be fetched in the order of its key.
CREATE INDEX IF NOT EXISTS nm_ncmov_fec ON nm_ncmov (FEC_PROC);

-- The company's accounting set-up per account and accounting code.
CREATE TABLE IF NOT EXISTS nm_ncmco (
    ACT_USUA TEXT,
    ACT_HORA TEXT,
    ACT_ESTA TEXT,
    COD_EMPR INTEGER NOT NULL,
    COD_CONT INTEGER NOT NULL,
    COD_CUEN TEXT NOT NULL,
    SUB_CUE1 TEXT,
    SUB_CUE2 TEXT,
    SUB_CUE3 TEXT,
    SUB_CUE4 TEXT,
    SUB_CUE5 TEXT,
    NOM_CUEN TEXT,
    NAT_CUEN TEXT,
    MAN_CCOS TEXT,
    MAN_TERC TEXT,
    TIP_TERC TEXT,
    NIT_TERC REAL,
    COD_CLAV TEXT,
    MAN_BASE TEXT,
    TIP_EMBA TEXT,
    OBS_ACUM TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS nm_ncmco_key ON nm_ncmco (COD_EMPR, COD_CUEN, COD_CONT);

-- Accounting codes and the kind of item their movements relate to.
CREATE TABLE IF NOT EXISTS nm_nccon (
    COD_EMPR INTEGER NOT NULL,
    COD_CONT INTEGER NOT NULL,
    NOM_CONT TEXT,
    CAM_RELA TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS nm_nccon_key ON nm_nccon (COD_EMPR, COD_CONT);

-- Third parties.
CREATE TABLE IF NOT EXISTS gn_terce (
    cod_empr INTEGER NOT NULL,
    cod_terc REAL NOT NULL,
    dig_veri INTEGER,
    tip_terc TEXT,
    nom_terc TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS gn_terce_key ON gn_terce (cod_empr, cod_terc);

-- Payroll types, cost centres and expense groups: the related items.
CREATE TABLE IF NOT EXISTS nm_tnomi (
    cod_empr INTEGER NOT NULL,
    cod_tnom INTEGER NOT NULL,
    nom_tnom TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS nm_tnomi_key ON nm_tnomi (cod_empr, cod_tnom);

CREATE TABLE IF NOT EXISTS gn_ccost (
    cod_empr INTEGER NOT NULL,
    cod_ccos INTEGER NOT NULL,
    nom_ccos TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS gn_ccost_key ON gn_ccost (cod_empr, cod_ccos);

CREATE TABLE IF NOT EXISTS nm_gacon (
    cod_empr INTEGER NOT NULL,
    cod_gast INTEGER NOT NULL,
    nom_gast TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS nm_gacon_key ON nm_gacon (cod_empr, cod_gast);

-- Accounts that carry a third party.
CREATE TABLE IF NOT EXISTS nm_ctaco (
    cod_empr INTEGER NOT NULL,
    cod_cuen TEXT NOT NULL,
    man_terc TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS nm_ctaco_key ON nm_ctaco (cod_empr, cod_cuen);

-- The stored error log; RMT_ERRO is numbered by the database.
CREATE TABLE IF NOT EXISTS GN_DLOGE (
    ACT_USUA TEXT NOT NULL,
    ACT_HORA TEXT NOT NULL,
    ACT_ESTA TEXT NOT NULL,
    COD_EMPR INTEGER NOT NULL,
    RMT_LOGP INTEGER NOT NULL,
    COD_USUA TEXT NOT NULL,
    COD_PROG TEXT NOT NULL,
    FEC_PROC TEXT NOT NULL,
    RMT_ERRO INTEGER PRIMARY KEY AUTOINCREMENT,
    RMT_THRD INTEGER NOT NULL,
    TXT_ERRO TEXT
);
CREATE INDEX IF NOT EXISTS GN_DLOGE_identity ON GN_DLOGE (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, RMT_THRD);

-- Program master.
CREATE TABLE IF NOT EXISTS GN_PROGR (
    COD_PROG TEXT NOT NULL PRIMARY KEY
);

-- Header of the error log of a run, and the register of process runs.
CREATE TABLE IF NOT EXISTS GN_LOGPR (
    ACT_USUA TEXT,
    ACT_HORA TEXT,
    ACT_ESTA TEXT,
    COD_EMPR INTEGER NOT NULL,
    RMT_LOGP INTEGER NOT NULL,
    COD_USUA TEXT NOT NULL,
    COD_PROG TEXT NOT NULL,
    FEC_PROC TEXT
);
CREATE INDEX IF NOT EXISTS GN_LOGPR_identity ON GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG);

CREATE TABLE IF NOT EXISTS GN_RGPRO (
    ACT_USUA TEXT,
    ACT_HORA TEXT,
    ACT_ESTA TEXT,
    COD_EMPR INTEGER NOT NULL,
    RMT_IPRO INTEGER NOT NULL,
    COD_USUA TEXT NOT NULL,
    COD_PROG TEXT NOT NULL,
    FEC_PROC TEXT
);
CREATE INDEX IF NOT EXISTS GN_RGPRO_identity ON GN_RGPRO (COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG);

-- Process flags.
CREATE TABLE IF NOT EXISTS GN_DLOGF (
    ACT_USUA TEXT,
    ACT_HORA TEXT,
    ACT_ESTA TEXT,
    COD_EMPR INTEGER NOT NULL,
    RMT_LOGP INTEGER,
    COD_USUA TEXT,
    COD_PROG TEXT,
    FEC_PROC TEXT,
    RMT_FLAG INTEGER NOT NULL,
    TXT_FLAG TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS GN_DLOGF_key ON GN_DLOGF (COD_EMPR, RMT_FLAG);

-- Sequence control: exactly these three columns in this order, since rows
-- are inserted without a column list.
CREATE TABLE IF NOT EXISTS GN_CORMT (
    COD_EMPR INTEGER NOT NULL,
    NOM_TABL TEXT NOT NULL,
    RMT_MAXI INTEGER
);
CREATE UNIQUE INDEX IF NOT EXISTS GN_CORMT_key ON GN_CORMT (COD_EMPR, NOM_TABL);

-- Countries and their political divisions (department, municipality and
-- locality in one table; the name of every level is in nom_mpio).
CREATE TABLE IF NOT EXISTS gn_paise (
    cod_pais INTEGER NOT NULL PRIMARY KEY,
    nom_pais TEXT,
    abr_pais TEXT,
    ind_pais INTEGER,
    cod_mone INTEGER,
    act_usua TEXT,
    act_hora TEXT,
    act_esta TEXT
);

CREATE TABLE IF NOT EXISTS gn_divip (
    cod_pais INTEGER NOT NULL,
    cod_dpto INTEGER NOT NULL,
    cod_mpio INTEGER NOT NULL,
    cod_loca INTEGER NOT NULL,
    nom_mpio TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS gn_divip_key ON gn_divip (cod_pais, cod_dpto, cod_mpio, cod_loca);

-- Companies, with the logo printed on reports.
CREATE TABLE IF NOT EXISTS gn_empre (
    COD_EMPR INTEGER NOT NULL PRIMARY KEY,
    NOM_EMPR TEXT,
    NIT_EMPR TEXT,
    PAI_EMPR INTEGER,
    BMP_REPO BLOB
);
