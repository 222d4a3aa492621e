-- Tables of the payroll accounting export and of the suite masters it reads,
-- for SQL Server (T-SQL). Identifiers are left unquoted, so the statements of
-- the module find them whatever letter case they use. Texts are NVARCHAR
-- (NCHAR for the texts the module calls fixed, blank-padded as the
-- statements that trim them expect), so no character is lost to a code
-- page; moments are DATETIME2(3), which keeps their milliseconds. T-SQL has
-- no CREATE ... IF NOT EXISTS: each statement first asks the catalog, so
-- every statement can run again on a database that has them. An index is
-- looked for by the start of its name, which is how the name reads on every
-- server (some keep a longer internal one).

-- Payroll accounting movements. The texts the export groups by compare
-- with letter case, as on the other engines: under SQL Server's default
-- collation a nature "d" would fall into the group of "D".
IF OBJECT_ID('nm_ncmov', 'U') IS NULL
CREATE TABLE nm_ncmov (
    COD_CONT SMALLINT,
    FEC_PROC DATETIME2(3),
    COD_IPRO SMALLINT,
    CAM_RELA NVARCHAR(20) COLLATE Latin1_General_CS_AS,
    COD_CONC SMALLINT,
    COD_CUEN NVARCHAR(30) COLLATE Latin1_General_CS_AS,
    SUB_CUE1 NVARCHAR(20),
    SUB_CUE2 NVARCHAR(20),
    SUB_CUE3 NVARCHAR(20),
    SUB_CUE4 NVARCHAR(20),
    SUB_CUE5 NVARCHAR(20),
    TIP_CONT NVARCHAR(1),
    TIP_REGI NVARCHAR(2),
    VAL_TRAN FLOAT,
    NAT_TRAN NVARCHAR(1) COLLATE Latin1_General_CS_AS,
    COD_CCOS SMALLINT,
    COD_TERC FLOAT,
    OBS_ERVA NVARCHAR(250),
    COD_CLAV NVARCHAR(15),
    MAN_SCME NVARCHAR(1),
    NRO_DOCU NVARCHAR(20),
    FEC_DOCU DATETIME2(3),
    EST_MOVI NVARCHAR(1),
    CCO_RELA NVARCHAR(30) COLLATE Latin1_General_CS_AS,
    COD_TREL NVARCHAR(30),
    CAM_ADI1 NVARCHAR(20),
    CAM_ADI2 NVARCHAR(20),
    CAM_ADI3 NVARCHAR(20),
    CAM_ADI4 NVARCHAR(20),
    CAM_ADI5 NVARCHAR(20),
    CAM_ADI6 NVARCHAR(20),
    CAM_ADI7 NVARCHAR(20),
    CAM_ADI8 NVARCHAR(20),
    CAM_ADI9 NVARCHAR(20),
    CAM_AD10 NVARCHAR(20),
    COD_TCXP NVARCHAR(2)
);
-- Date-led and covering for the export's grouped query: the date range is
-- one index range, read without touching the table; the rows of the range
-- are then grouped. It serves every date-range query as FEC_PROC alone would.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID('nm_ncmov') AND name LIKE 'nm_ncmov_fec_grupo%')
CREATE INDEX nm_ncmov_fec_grupo
    ON nm_ncmov (FEC_PROC, COD_CONT, NAT_TRAN, COD_CUEN, COD_TERC, CCO_RELA, CAM_RELA, VAL_TRAN);

-- The company's accounting set-up per account and accounting code.
IF OBJECT_ID('nm_ncmco', 'U') IS NULL
CREATE TABLE nm_ncmco (
    ACT_USUA NVARCHAR(8),
    ACT_HORA DATETIME2(3),
    ACT_ESTA NVARCHAR(1),
    COD_EMPR SMALLINT NOT NULL,
    COD_CONT SMALLINT NOT NULL,
    COD_CUEN NVARCHAR(30) NOT NULL,
    SUB_CUE1 NVARCHAR(20),
    SUB_CUE2 NVARCHAR(20),
    SUB_CUE3 NVARCHAR(20),
    SUB_CUE4 NVARCHAR(20),
    SUB_CUE5 NVARCHAR(20),
    NOM_CUEN NVARCHAR(60),
    NAT_CUEN NVARCHAR(1),
    MAN_CCOS NVARCHAR(1),
    MAN_TERC NVARCHAR(1),
    TIP_TERC NVARCHAR(1),
    NIT_TERC FLOAT,
    COD_CLAV NVARCHAR(15),
    MAN_BASE NVARCHAR(1),
    TIP_EMBA NVARCHAR(1),
    OBS_ACUM NVARCHAR(1)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID('nm_ncmco') AND name LIKE 'nm_ncmco_key%')
CREATE UNIQUE INDEX nm_ncmco_key ON nm_ncmco (COD_EMPR, COD_CUEN, COD_CONT);

-- Accounting codes and the kind of item their movements relate to.
IF OBJECT_ID('nm_nccon', 'U') IS NULL
CREATE TABLE nm_nccon (
    COD_EMPR SMALLINT NOT NULL,
    COD_CONT SMALLINT NOT NULL,
    NOM_CONT NVARCHAR(40),
    CAM_RELA NVARCHAR(8)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID('nm_nccon') AND name LIKE 'nm_nccon_key%')
CREATE UNIQUE INDEX nm_nccon_key ON nm_nccon (COD_EMPR, COD_CONT);

-- Third parties.
IF OBJECT_ID('gn_terce', 'U') IS NULL
CREATE TABLE gn_terce (
    cod_empr SMALLINT NOT NULL,
    cod_terc FLOAT NOT NULL,
    dig_veri SMALLINT,
    tip_terc NVARCHAR(1),
    nom_terc NVARCHAR(80)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID('gn_terce') AND name LIKE 'gn_terce_key%')
CREATE UNIQUE INDEX gn_terce_key ON gn_terce (cod_empr, cod_terc);

-- Payroll types, cost centres and expense groups: the related items.
IF OBJECT_ID('nm_tnomi', 'U') IS NULL
CREATE TABLE nm_tnomi (
    cod_empr SMALLINT NOT NULL,
    cod_tnom INT NOT NULL,
    nom_tnom NVARCHAR(40)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID('nm_tnomi') AND name LIKE 'nm_tnomi_key%')
CREATE UNIQUE INDEX nm_tnomi_key ON nm_tnomi (cod_empr, cod_tnom);

IF OBJECT_ID('gn_ccost', 'U') IS NULL
CREATE TABLE gn_ccost (
    cod_empr SMALLINT NOT NULL,
    cod_ccos INT NOT NULL,
    nom_ccos NVARCHAR(40)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID('gn_ccost') AND name LIKE 'gn_ccost_key%')
CREATE UNIQUE INDEX gn_ccost_key ON gn_ccost (cod_empr, cod_ccos);

IF OBJECT_ID('nm_gacon', 'U') IS NULL
CREATE TABLE nm_gacon (
    cod_empr SMALLINT NOT NULL,
    cod_gast INT NOT NULL,
    nom_gast NVARCHAR(40)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID('nm_gacon') AND name LIKE 'nm_gacon_key%')
CREATE UNIQUE INDEX nm_gacon_key ON nm_gacon (cod_empr, cod_gast);

-- Accounts that carry a third party.
IF OBJECT_ID('nm_ctaco', 'U') IS NULL
CREATE TABLE nm_ctaco (
    cod_empr SMALLINT NOT NULL,
    cod_cuen NVARCHAR(16) NOT NULL,
    man_terc NVARCHAR(1)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID('nm_ctaco') AND name LIKE 'nm_ctaco_key%')
CREATE UNIQUE INDEX nm_ctaco_key ON nm_ctaco (cod_empr, cod_cuen);

-- The stored error log; RMT_ERRO is numbered by the database.
IF OBJECT_ID('GN_DLOGE', 'U') IS NULL
CREATE TABLE GN_DLOGE (
    ACT_USUA NVARCHAR(8) NOT NULL,
    ACT_HORA DATETIME2(3) NOT NULL,
    ACT_ESTA NCHAR(1) NOT NULL,
    COD_EMPR SMALLINT NOT NULL,
    RMT_LOGP INT NOT NULL,
    COD_USUA NCHAR(8) NOT NULL,
    COD_PROG NCHAR(8) NOT NULL,
    FEC_PROC DATETIME2(3) NOT NULL,
    RMT_ERRO INT IDENTITY(1, 1) PRIMARY KEY,
    RMT_THRD INT NOT NULL,
    TXT_ERRO NVARCHAR(MAX)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID('GN_DLOGE') AND name LIKE 'GN_DLOGE_identity%')
CREATE INDEX GN_DLOGE_identity ON GN_DLOGE (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, RMT_THRD);

-- Program master.
IF OBJECT_ID('GN_PROGR', 'U') IS NULL
CREATE TABLE GN_PROGR (
    COD_PROG NCHAR(8) NOT NULL PRIMARY KEY
);

-- Header of the error log of a run, and the register of process runs.
IF OBJECT_ID('GN_LOGPR', 'U') IS NULL
CREATE TABLE GN_LOGPR (
    ACT_USUA NVARCHAR(8),
    ACT_HORA DATETIME2(3),
    ACT_ESTA NVARCHAR(1),
    COD_EMPR SMALLINT NOT NULL,
    RMT_LOGP INT NOT NULL,
    COD_USUA NVARCHAR(8) NOT NULL,
    COD_PROG NVARCHAR(8) NOT NULL,
    FEC_PROC DATETIME2(3)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID('GN_LOGPR') AND name LIKE 'GN_LOGPR_identity%')
CREATE INDEX GN_LOGPR_identity ON GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG);

IF OBJECT_ID('GN_RGPRO', 'U') IS NULL
CREATE TABLE GN_RGPRO (
    ACT_USUA NVARCHAR(8),
    ACT_HORA DATETIME2(3),
    ACT_ESTA NVARCHAR(1),
    COD_EMPR SMALLINT NOT NULL,
    RMT_IPRO INT NOT NULL,
    COD_USUA NVARCHAR(8) NOT NULL,
    COD_PROG NVARCHAR(8) NOT NULL,
    FEC_PROC DATETIME2(3)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID('GN_RGPRO') AND name LIKE 'GN_RGPRO_identity%')
CREATE INDEX GN_RGPRO_identity ON GN_RGPRO (COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG);

-- Process flags.
IF OBJECT_ID('GN_DLOGF', 'U') IS NULL
CREATE TABLE GN_DLOGF (
    ACT_USUA NVARCHAR(8),
    ACT_HORA DATETIME2(3),
    ACT_ESTA NVARCHAR(1),
    COD_EMPR SMALLINT NOT NULL,
    RMT_LOGP INT,
    COD_USUA NVARCHAR(8),
    COD_PROG NVARCHAR(8),
    FEC_PROC DATETIME2(3),
    RMT_FLAG INT NOT NULL,
    TXT_FLAG NVARCHAR(MAX)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID('GN_DLOGF') AND name LIKE 'GN_DLOGF_key%')
CREATE UNIQUE INDEX GN_DLOGF_key ON GN_DLOGF (COD_EMPR, RMT_FLAG);

-- Sequence control: exactly these three columns in this order, since rows
-- are inserted without a column list.
IF OBJECT_ID('GN_CORMT', 'U') IS NULL
CREATE TABLE GN_CORMT (
    COD_EMPR SMALLINT NOT NULL,
    NOM_TABL NVARCHAR(30) NOT NULL,
    RMT_MAXI INT
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID('GN_CORMT') AND name LIKE 'GN_CORMT_key%')
CREATE UNIQUE INDEX GN_CORMT_key ON GN_CORMT (COD_EMPR, NOM_TABL);

-- Countries and their political divisions (department, municipality and
-- locality in one table; the name of every level is in nom_mpio).
IF OBJECT_ID('gn_paise', 'U') IS NULL
CREATE TABLE gn_paise (
    cod_pais SMALLINT NOT NULL PRIMARY KEY,
    nom_pais NVARCHAR(40),
    abr_pais NVARCHAR(8),
    ind_pais INT,
    cod_mone SMALLINT,
    act_usua NVARCHAR(8),
    act_hora DATETIME2(3),
    act_esta NVARCHAR(1)
);

IF OBJECT_ID('gn_divip', 'U') IS NULL
CREATE TABLE gn_divip (
    cod_pais SMALLINT NOT NULL,
    cod_dpto SMALLINT NOT NULL,
    cod_mpio SMALLINT NOT NULL,
    cod_loca SMALLINT NOT NULL,
    nom_mpio NVARCHAR(30)
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID('gn_divip') AND name LIKE 'gn_divip_key%')
CREATE UNIQUE INDEX gn_divip_key ON gn_divip (cod_pais, cod_dpto, cod_mpio, cod_loca);

-- Companies, with the logo printed on reports.
IF OBJECT_ID('gn_empre', 'U') IS NULL
CREATE TABLE gn_empre (
    COD_EMPR SMALLINT NOT NULL PRIMARY KEY,
    NOM_EMPR NVARCHAR(60),
    NIT_EMPR NVARCHAR(20),
    PAI_EMPR SMALLINT,
    BMP_REPO VARBINARY(MAX)
);
