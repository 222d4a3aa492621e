-- Tables of the payroll accounting export and of the suite masters it reads,
-- for Oracle. Identifiers are left unquoted (Oracle keeps them in upper
-- case), so the statements of the module find them whatever letter case they
-- use. The texts the module calls fixed are CHAR (blank-padded, as the
-- statements that trim them expect); every other text is VARCHAR2, counted
-- in characters so that an accented letter takes one place; dates are DATE,
-- which keeps the time of day. Oracle has no CREATE ... IF NOT EXISTS before
-- 23ai: a statement whose object exists already fails with "name is already
-- used" (ORA-00955), and the schema creator passes over that failure, so
-- the script can run again on a database that has its tables.
--
-- A block of PL/SQL ends with a line holding only '/'. Statements that only
-- one Qt driver takes sit in {IF QOCI} ... {fi} or {IF QPSQL} ... {fi}: the
-- engine reached through QPSQL in Oracle mode (the tests' engine) writes its
-- triggers in PL/pgSQL.

-- Payroll accounting movements.
CREATE TABLE nm_ncmov (
    COD_CONT NUMBER(5),
    FEC_PROC DATE,
    COD_IPRO NUMBER(5),
    CAM_RELA VARCHAR2(20 CHAR),
    COD_CONC NUMBER(5),
    COD_CUEN VARCHAR2(30 CHAR),
    SUB_CUE1 VARCHAR2(20 CHAR),
    SUB_CUE2 VARCHAR2(20 CHAR),
    SUB_CUE3 VARCHAR2(20 CHAR),
    SUB_CUE4 VARCHAR2(20 CHAR),
    SUB_CUE5 VARCHAR2(20 CHAR),
    TIP_CONT VARCHAR2(1 CHAR),
    TIP_REGI VARCHAR2(2 CHAR),
    VAL_TRAN NUMBER,
    NAT_TRAN VARCHAR2(1 CHAR),
    COD_CCOS NUMBER(5),
    COD_TERC NUMBER,
    OBS_ERVA VARCHAR2(250 CHAR),
    COD_CLAV VARCHAR2(15 CHAR),
    MAN_SCME VARCHAR2(1 CHAR),
    NRO_DOCU VARCHAR2(20 CHAR),
    FEC_DOCU DATE,
    EST_MOVI VARCHAR2(1 CHAR),
    CCO_RELA VARCHAR2(30 CHAR),
    COD_TREL VARCHAR2(30 CHAR),
    CAM_ADI1 VARCHAR2(20 CHAR),
    CAM_ADI2 VARCHAR2(20 CHAR),
    CAM_ADI3 VARCHAR2(20 CHAR),
    CAM_ADI4 VARCHAR2(20 CHAR),
    CAM_ADI5 VARCHAR2(20 CHAR),
    CAM_ADI6 VARCHAR2(20 CHAR),
    CAM_ADI7 VARCHAR2(20 CHAR),
    CAM_ADI8 VARCHAR2(20 CHAR),
    CAM_ADI9 VARCHAR2(20 CHAR),
    CAM_AD10 VARCHAR2(20 CHAR),
    COD_TCXP VARCHAR2(2 CHAR)
);
-- Date-led and covering for the export's grouped query: the date range is
-- one index range, read without touching the table. A DATE bound as DATE
-- (never as a zoned timestamp) keeps the comparison on the index.
CREATE INDEX nm_ncmov_fec_grupo
    ON nm_ncmov (FEC_PROC, COD_CONT, NAT_TRAN, COD_CUEN, COD_TERC, CCO_RELA, CAM_RELA, VAL_TRAN);

-- The company's accounting set-up per account and accounting code.
CREATE TABLE nm_ncmco (
    ACT_USUA VARCHAR2(8 CHAR),
    ACT_HORA DATE,
    ACT_ESTA VARCHAR2(1 CHAR),
    COD_EMPR NUMBER(5) NOT NULL,
    COD_CONT NUMBER(5) NOT NULL,
    COD_CUEN VARCHAR2(30 CHAR) NOT NULL,
    SUB_CUE1 VARCHAR2(20 CHAR),
    SUB_CUE2 VARCHAR2(20 CHAR),
    SUB_CUE3 VARCHAR2(20 CHAR),
    SUB_CUE4 VARCHAR2(20 CHAR),
    SUB_CUE5 VARCHAR2(20 CHAR),
    NOM_CUEN VARCHAR2(60 CHAR),
    NAT_CUEN VARCHAR2(1 CHAR),
    MAN_CCOS VARCHAR2(1 CHAR),
    MAN_TERC VARCHAR2(1 CHAR),
    TIP_TERC VARCHAR2(1 CHAR),
    NIT_TERC NUMBER,
    COD_CLAV VARCHAR2(15 CHAR),
    MAN_BASE VARCHAR2(1 CHAR),
    TIP_EMBA VARCHAR2(1 CHAR),
    OBS_ACUM VARCHAR2(1 CHAR)
);
CREATE UNIQUE INDEX nm_ncmco_key ON nm_ncmco (COD_EMPR, COD_CUEN, COD_CONT);

-- Accounting codes and the kind of item their movements relate to.
CREATE TABLE nm_nccon (
    COD_EMPR NUMBER(5) NOT NULL,
    COD_CONT NUMBER(5) NOT NULL,
    NOM_CONT VARCHAR2(40 CHAR),
    CAM_RELA VARCHAR2(8 CHAR)
);
CREATE UNIQUE INDEX nm_nccon_key ON nm_nccon (COD_EMPR, COD_CONT);

-- Third parties.
CREATE TABLE gn_terce (
    cod_empr NUMBER(5) NOT NULL,
    cod_terc NUMBER NOT NULL,
    dig_veri NUMBER(5),
    tip_terc VARCHAR2(1 CHAR),
    nom_terc VARCHAR2(80 CHAR)
);
CREATE UNIQUE INDEX gn_terce_key ON gn_terce (cod_empr, cod_terc);

-- Payroll types, cost centres and expense groups: the related items.
CREATE TABLE nm_tnomi (
    cod_empr NUMBER(5) NOT NULL,
    cod_tnom NUMBER(10) NOT NULL,
    nom_tnom VARCHAR2(40 CHAR)
);
CREATE UNIQUE INDEX nm_tnomi_key ON nm_tnomi (cod_empr, cod_tnom);

CREATE TABLE gn_ccost (
    cod_empr NUMBER(5) NOT NULL,
    cod_ccos NUMBER(10) NOT NULL,
    nom_ccos VARCHAR2(40 CHAR)
);
CREATE UNIQUE INDEX gn_ccost_key ON gn_ccost (cod_empr, cod_ccos);

CREATE TABLE nm_gacon (
    cod_empr NUMBER(5) NOT NULL,
    cod_gast NUMBER(10) NOT NULL,
    nom_gast VARCHAR2(40 CHAR)
);
CREATE UNIQUE INDEX nm_gacon_key ON nm_gacon (cod_empr, cod_gast);

-- Accounts that carry a third party.
CREATE TABLE nm_ctaco (
    cod_empr NUMBER(5) NOT NULL,
    cod_cuen VARCHAR2(16 CHAR) NOT NULL,
    man_terc VARCHAR2(1 CHAR)
);
CREATE UNIQUE INDEX nm_ctaco_key ON nm_ctaco (cod_empr, cod_cuen);

-- The stored error log. The insert names RMT_ERRO and sends 0; the trigger
-- gives such a row the next number of its sequence. TXT_ERRO is a CLOB:
-- the entries of a run accumulate in one row and outgrow any VARCHAR2.
CREATE TABLE GN_DLOGE (
    ACT_USUA VARCHAR2(8 CHAR) NOT NULL,
    ACT_HORA DATE NOT NULL,
    ACT_ESTA CHAR(1 CHAR) NOT NULL,
    COD_EMPR NUMBER(5) NOT NULL,
    RMT_LOGP NUMBER(10) NOT NULL,
    COD_USUA CHAR(8 CHAR) NOT NULL,
    COD_PROG CHAR(8 CHAR) NOT NULL,
    FEC_PROC DATE NOT NULL,
    RMT_ERRO NUMBER(10) NOT NULL,
    RMT_THRD NUMBER(10) NOT NULL,
    TXT_ERRO CLOB,
    CONSTRAINT GN_DLOGE_key PRIMARY KEY (RMT_ERRO)
);
CREATE INDEX GN_DLOGE_identity ON GN_DLOGE (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, RMT_THRD);
CREATE SEQUENCE GN_DLOGE_RMT_ERRO START WITH 1 INCREMENT BY 1 NOCYCLE;
{IF QOCI}
CREATE OR REPLACE TRIGGER GN_DLOGE_NUMERO
    BEFORE INSERT ON GN_DLOGE FOR EACH ROW
    WHEN (NEW.RMT_ERRO IS NULL OR NEW.RMT_ERRO = 0)
BEGIN
    :NEW.RMT_ERRO := GN_DLOGE_RMT_ERRO.NEXTVAL;
END;
/
{fi}
{IF QPSQL}
CREATE OR REPLACE FUNCTION GN_DLOGE_NUMERO() RETURNS TRIGGER LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.RMT_ERRO IS NULL OR NEW.RMT_ERRO = 0 THEN
        NEW.RMT_ERRO := nextval('gn_dloge_rmt_erro');
    END IF;
    RETURN NEW;
END
$$
/
CREATE OR REPLACE TRIGGER GN_DLOGE_NUMERO
    BEFORE INSERT ON GN_DLOGE FOR EACH ROW EXECUTE FUNCTION GN_DLOGE_NUMERO();
{fi}

-- Program master.
CREATE TABLE GN_PROGR (
    COD_PROG CHAR(8 CHAR) NOT NULL PRIMARY KEY
);

-- Header of the error log of a run, and the register of process runs.
CREATE TABLE GN_LOGPR (
    ACT_USUA VARCHAR2(8 CHAR),
    ACT_HORA DATE,
    ACT_ESTA VARCHAR2(1 CHAR),
    COD_EMPR NUMBER(5) NOT NULL,
    RMT_LOGP NUMBER(10) NOT NULL,
    COD_USUA VARCHAR2(8 CHAR) NOT NULL,
    COD_PROG VARCHAR2(8 CHAR) NOT NULL,
    FEC_PROC DATE
);
CREATE INDEX GN_LOGPR_identity ON GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG);

CREATE TABLE GN_RGPRO (
    ACT_USUA VARCHAR2(8 CHAR),
    ACT_HORA DATE,
    ACT_ESTA VARCHAR2(1 CHAR),
    COD_EMPR NUMBER(5) NOT NULL,
    RMT_IPRO NUMBER(10) NOT NULL,
    COD_USUA VARCHAR2(8 CHAR) NOT NULL,
    COD_PROG VARCHAR2(8 CHAR) NOT NULL,
    FEC_PROC DATE
);
CREATE INDEX GN_RGPRO_identity ON GN_RGPRO (COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG);

-- Process flags.
CREATE TABLE GN_DLOGF (
    ACT_USUA VARCHAR2(8 CHAR),
    ACT_HORA DATE,
    ACT_ESTA VARCHAR2(1 CHAR),
    COD_EMPR NUMBER(5) NOT NULL,
    RMT_LOGP NUMBER(10),
    COD_USUA VARCHAR2(8 CHAR),
    COD_PROG VARCHAR2(8 CHAR),
    FEC_PROC DATE,
    RMT_FLAG NUMBER(10) NOT NULL,
    TXT_FLAG VARCHAR2(4000 CHAR)
);
CREATE UNIQUE INDEX GN_DLOGF_key ON GN_DLOGF (COD_EMPR, RMT_FLAG);

-- Sequence control: exactly these three columns in this order, since rows
-- are inserted without a column list. The unique key makes the second of two
-- sessions that both find no control row fail on its insert and ask again,
-- instead of both handing out the same number.
CREATE TABLE GN_CORMT (
    COD_EMPR NUMBER(5) NOT NULL,
    NOM_TABL VARCHAR2(30 CHAR) NOT NULL,
    RMT_MAXI NUMBER(10)
);
CREATE UNIQUE INDEX GN_CORMT_key ON GN_CORMT (COD_EMPR, NOM_TABL);

-- Countries and their political divisions (department, municipality and
-- locality in one table; the name of every level is in nom_mpio).
CREATE TABLE gn_paise (
    cod_pais NUMBER(5) NOT NULL PRIMARY KEY,
    nom_pais VARCHAR2(40 CHAR),
    abr_pais VARCHAR2(8 CHAR),
    ind_pais NUMBER(10),
    cod_mone NUMBER(5),
    act_usua VARCHAR2(8 CHAR),
    act_hora DATE,
    act_esta VARCHAR2(1 CHAR)
);

CREATE TABLE gn_divip (
    cod_pais NUMBER(5) NOT NULL,
    cod_dpto NUMBER(5) NOT NULL,
    cod_mpio NUMBER(5) NOT NULL,
    cod_loca NUMBER(5) NOT NULL,
    nom_mpio VARCHAR2(30 CHAR)
);
CREATE UNIQUE INDEX gn_divip_key ON gn_divip (cod_pais, cod_dpto, cod_mpio, cod_loca);

-- Companies, with the logo printed on reports.
CREATE TABLE gn_empre (
    COD_EMPR NUMBER(5) NOT NULL PRIMARY KEY,
    NOM_EMPR VARCHAR2(60 CHAR),
    NIT_EMPR VARCHAR2(20 CHAR),
    PAI_EMPR NUMBER(5),
    BMP_REPO BLOB
);
