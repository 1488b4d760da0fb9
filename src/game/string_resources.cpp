#include "game/string_resources.h"

#include "host/registry/resources.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace
{

struct LanguageStrings
{
    std::uint16_t language;
    const char16_t* texts[5]; // ids 5000..5004
};

const LanguageStrings kStrings[] = {
    {1033,
     {u"Critical Error!",
      u"The Steam client is not running. Please run the Steam client and try again. This application will now close.",
      u"Configuration file not found, please run the configuration tool.",
      u"Multiple instances of this game has been found, this application will now close.",
      u"Graphics device is invalid, please run the configuration tool."}},
    {1031,
     {u"Kritischer Fehler!",
      u"Der Steam-Client läuft nicht. Bitte führe den Steam-Client aus und versuche es erneut. Diese Anwendung wird "
      u"geschlossen.",
      u"Konfigurationsdatei nicht gefunden. Bitte führe das Konfigurationstool aus.",
      u"Es wurden mehrere Instanzen des Spiels gefunden. Diese Anwendung wird geschlossen.",
      u"Das Grafikgerät ist ungültig. Bitte führe das Konfigurationstool aus."}},
    {1034,
     {u"¡Error crítico!",
      u"El cliente de Steam no está activo. Activa el cliente de Steam y vuelve a intentarlo. Esta aplicación se "
      u"cerrará.",
      u"No se ha encontrado el archivo de configuración. Activa la herramienta de configuración.",
      u"El juego está actualmente en funcionamiento. Está aplicación se cerrará.",
      u"El dispositivo gráfico no es válido. Activa la herramienta de configuración."}},
    {1036,
     {u"Erreur critique !",
      u"Le client Steam n'est pas en cours d'exécution. Lancer le client Steam et réessayer. Cette application va "
      u"être fermée.",
      u"Fichier de configuration introuvable. Veuillez lancer l'outil de configuration.",
      u"Ce jeu est déjà en cours d'exécution. Cette application va être fermée.",
      u"La carte graphique n'est pas compatible. Veuillez lancer l'outil de configuration."}},
    {1040,
     {u"Errore critico!",
      u"Il client Steam non è in uso. Fai partire il client Steam e riprova. Questa applicazione sta per essere "
      u"chiusa.",
      u"File di configurazione non trovato. Eseguire la procedura di configurazione.",
      u"Sono attive altre istanze di questo gioco. Questa applicazione sta per essere chiusa.",
      u"La scheda grafica non risponde. Eseguire la procedura di configurazione."}},
};

// The block of one language: entries 0..7 (ids 4992..4999 belong to the block but are unused) and
// 13..15 empty, 8..12 the five strings.
std::vector<std::uint8_t> BuildBlock(const LanguageStrings& strings)
{
    std::vector<std::uint8_t> block;
    auto put16 = [&](std::uint16_t v)
    {
        block.push_back(static_cast<std::uint8_t>(v & 0xFF));
        block.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    for (unsigned entry = 0; entry < 16; ++entry)
    {
        unsigned id = (kStringBlockFirstId / 16) * 16 + entry;
        if (id < kStringBlockFirstId || id > kStringBlockFirstId + 4)
        {
            put16(0);
            continue;
        }
        std::u16string text = strings.texts[id - kStringBlockFirstId];
        put16(static_cast<std::uint16_t>(text.size()));
        for (char16_t unit : text)
            put16(static_cast<std::uint16_t>(unit));
    }
    return block;
}

} // namespace

void StringResources_Register()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       for (const auto& strings : kStrings)
                       {
                           std::vector<std::uint8_t> block = BuildBlock(strings);
                           HostResource_Register(nullptr, RT_STRING, kStringBlockFirstId / 16 + 1, strings.language,
                                                 block.data(), static_cast<std::uint32_t>(block.size()));
                       }
                   });
}
