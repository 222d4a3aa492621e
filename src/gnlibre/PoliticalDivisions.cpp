// Names of a country and of its political divisions: from four lists loaded
// once through the application server, or asked of the server each time.

#include "gnlibre/DtmGnLibre.h"

#include "platform/Exception.h"

namespace {

const QString NotFound = QStringLiteral("NO EXISTE");
// The application server's provider that runs the statement the client sends.
const QString PassThroughProvider = QStringLiteral("DtsPTemporal");

struct ListField
{
    const char *name;
    TFieldType type;
    int size;
};

struct ListDefinition
{
    const char *name;
    const char *commandText;
    const char *filter;
    std::vector<ListField> fields;
};

// One table holds the three levels below the country; a row's level is told
// by which of its codes are 0, and its name is always nom_mpio. The filters
// hide the rows whose code at their own level is 0.
const std::vector<ListDefinition> &Definitions()
{
    static const std::vector<ListDefinition> lists = {
        {"QryPais",
         "select * from gn_paise",
         "cod_pais > 0",
         {{"cod_pais", TFieldType::SmallInt, 0},
          {"nom_pais", TFieldType::String, 40},
          {"abr_pais", TFieldType::String, 8},
          {"ind_pais", TFieldType::Integer, 0},
          {"cod_mone", TFieldType::SmallInt, 0},
          {"act_usua", TFieldType::String, 8},
          {"act_hora", TFieldType::DateTime, 0},
          {"act_esta", TFieldType::String, 1}}},
        {"QryDpto",
         "select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0",
         "cod_dpto > 0",
         {{"cod_dpto", TFieldType::SmallInt, 0}, {"cod_pais", TFieldType::SmallInt, 0}, {"nom_mpio", TFieldType::String, 30}}},
        {"QryMpio",
         "select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   cod_mpio  >  0 and cod_loca = 0",
         "cod_mpio > 0",
         {{"cod_pais", TFieldType::SmallInt, 0},
          {"cod_dpto", TFieldType::SmallInt, 0},
          {"cod_mpio", TFieldType::SmallInt, 0},
          {"nom_mpio", TFieldType::String, 30}}},
        // The localities take their columns as the server returns them.
        {"QryLoca", "select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0", "cod_loca > 0", {}},
    };
    return lists;
}

// The name of the row with these codes, or "NO EXISTE".
QString NameOf(TDataSet &list, const QString &keyFields, std::vector<Variant> codes, const QString &nameField)
{
    if (!list.Locate(keyFields, Variant(std::move(codes))))
        return NotFound;
    return list.FieldByName(nameField).AsString();
}

} // namespace

SClientDataSet *TDtmGnLibre::NewDivisionList(const char *name)
{
    for (const ListDefinition &def : Definitions()) {
        if (qstrcmp(def.name, name) != 0)
            continue;
        auto *list = new SClientDataSet(this);
        list->setObjectName(QLatin1String(def.name));
        list->SetCommandText(QString::fromUtf8(def.commandText));
        for (const ListField &f : def.fields)
            list->AddFieldDef(TFieldDef(QLatin1String(f.name), f.type, f.size));
        list->SetFilter(QString::fromUtf8(def.filter));
        list->SetFiltered(true);
        return list;
    }
    throw Exception(QStringLiteral("No division list named %1").arg(QLatin1String(name)));
}

void TDtmGnLibre::LocalQuerys(TCustomRemoteServer *DComConnection, const Variant &Pais, const Variant &Dpto, const Variant &Mpio,
                              const Variant &Loca, QString &NomPais, QString &NomDpto, QString &NomMpio, QString &NomLoca)
{
    // Loaded once; a list already open is kept whatever connection comes.
    for (SClientDataSet *list : {QryPais, QryDpto, QryMpio, QryLoca}) {
        if (list->Active())
            continue;
        list->SetRemoteServer(DComConnection);
        list->SetProviderName(PassThroughProvider);
        list->Open();
    }

    NomPais = NameOf(*QryPais, QStringLiteral("cod_pais"), {Pais}, QStringLiteral("nom_pais"));
    NomDpto = NameOf(*QryDpto, QStringLiteral("cod_pais;cod_dpto"), {Pais, Dpto}, QStringLiteral("nom_mpio"));
    NomMpio = NameOf(*QryMpio, QStringLiteral("cod_pais;cod_dpto;cod_mpio"), {Pais, Dpto, Mpio}, QStringLiteral("nom_mpio"));

    NomLoca.clear();
    if (Loca.IsNull())
        return;
    if (QryLoca->Locate(QStringLiteral("cod_pais;cod_dpto;cod_mpio;cod_loca"),
                        Variant(std::vector<Variant>{Pais, Dpto, Mpio, Loca})))
        NomLoca = QryLoca->FieldByName(QStringLiteral("nom_mpio")).AsString();
    else if (Loca != Variant(int32_t(0)))
        NomLoca = NotFound;
}

void TDtmGnLibre::DiviPol(TCustomRemoteServer *DComConnection, TDataSet &D, const std::vector<Variant> &values,
                          const QStringList &fieldNames)
{
    if (!DComConnection)
        throw Exception(QStringLiteral("DiviPol: no hay conexión con el servidor de aplicaciones"));
    // The server takes no nulls: a missing code travels as a 0 of one byte.
    std::vector<Variant> sent;
    sent.reserve(values.size());
    for (const Variant &v : values)
        sent.push_back(v.IsNull() ? Variant(uint8_t(0)) : v);
    Variant codes(std::move(sent));
    Variant names(std::vector<Variant>{});
    Variant error{QString()};
    const Variant result = DComConnection->Call(QStringLiteral("DiviPol"), {&codes, &names, &error});
    if (result != Variant(int32_t(0)))
        throw Exception(error.ToString());
    for (int i = 0; i < fieldNames.size(); ++i)
        D.FieldByName(fieldNames[i]).SetAsString(names[i].ToString());
}
