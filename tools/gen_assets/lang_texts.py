"""The texts the game and its hosts show (the gate, kiosk, the window title, the browser page's
messages, ...) in each language pack: one table per pack code, keyed as the English base file
assets/Texts.plist is. gen_lang.py writes assets/lang/<code>/Texts.plist from them and stops
on a key of the base file that a pack lacks, or on a text whose {placeholders} differ from the
English text's.

The game's name stays as it is in every language.
"""

DIGITS = {
    "es": "cero uno dos tres cuatro cinco seis siete ocho nueve",
    "fr": "zéro un deux trois quatre cinq six sept huit neuf",
    "de": "null eins zwei drei vier fünf sechs sieben acht neun",
    "pt": "zero um dois três quatro cinco seis sete oito nove",
    "ru": "ноль один два три четыре пять шесть семь восемь девять",
    "ca": "zero u dos tres quatre cinc sis set vuit nou",
    "ro": "zero unu doi trei patru cinci șase șapte opt nouă",
    "bg": "нула едно две три четири пет шест седем осем девет",
    "el": "μηδέν ένα δύο τρία τέσσερα πέντε έξι επτά οκτώ εννέα",
    "be": "нуль адзін два тры чатыры пяць шэсць сем восем дзевяць",
}

TEXTS = {
    "es": {
        "language.name": "Español",
        "window.title": "Bramble Tots",
        "gate.title": "Para adultos",
        "gate.ask": "Toca {digits}",
        "gate.separator": ", ",
        "gate.for.link": "Esto abre una página web.",
        "gate.for.corner": "Esto abre el rincón de los adultos.",
        "gate.not_now": "Ahora no",
        "gate.shut": "Demasiados intentos. Vuelve a intentarlo dentro de un minuto.",
        "kiosk.quit": "Esto cierra el juego.",
        "ad.title": "Anuncio simulado",
        "ad.note": "Sustituto de escritorio: no se muestra ningún anuncio real",
        "ad.countdown": "Se cierra en {seconds} s",
        "page.loading": "Bramble Tots se está cargando…",
        "page.no_script": "Bramble Tots necesita JavaScript.",
        "page.no_wasm": "Este navegador no puede ejecutar Bramble Tots: no tiene WebAssembly. "
                        "Actualízalo o prueba con otro navegador.",
        "page.missing_file": "No se ha podido cargar un archivo del juego ({file}). Comprueba la "
                             "conexión y vuelve a cargar la página.",
        "page.no_list": "No se ha podido cargar la lista de archivos del juego ({why}). Comprueba "
                        "la conexión y vuelve a cargar la página.",
        "page.stopped": "Bramble Tots se ha detenido inesperadamente ({why}). Vuelve a cargar la "
                        "página.",
        "page.no_start": "Bramble Tots no ha podido arrancar (código {code}); la consola indica "
                         "el motivo.",
    },
    "fr": {
        "language.name": "Français",
        "window.title": "Bramble Tots",
        "gate.title": "Pour les adultes",
        "gate.ask": "Touchez {digits}",
        "gate.separator": ", ",
        "gate.for.link": "Ceci ouvre une page web.",
        "gate.for.corner": "Ceci ouvre l'espace des adultes.",
        "gate.not_now": "Pas maintenant",
        "gate.shut": "Trop d'essais. Veuillez réessayer dans une minute.",
        "kiosk.quit": "Ceci ferme le jeu.",
        "ad.title": "Publicité simulée",
        "ad.note": "Version de bureau : aucune vraie publicité n'est affichée",
        "ad.countdown": "Se ferme dans {seconds} s",
        "page.loading": "Bramble Tots se charge…",
        "page.no_script": "Bramble Tots a besoin de JavaScript.",
        "page.no_wasm": "Ce navigateur ne peut pas lancer Bramble Tots : il n'a pas WebAssembly. "
                        "Veuillez le mettre à jour ou essayer un autre navigateur.",
        "page.missing_file": "Un fichier du jeu n'a pas pu être chargé ({file}). Veuillez vérifier "
                             "la connexion et recharger la page.",
        "page.no_list": "La liste des fichiers du jeu n'a pas pu être chargée ({why}). Veuillez "
                        "vérifier la connexion et recharger la page.",
        "page.stopped": "Bramble Tots s'est arrêté de façon inattendue ({why}). Veuillez "
                        "recharger la page.",
        "page.no_start": "Bramble Tots n'a pas pu démarrer (code {code}) ; la console indique "
                         "pourquoi.",
    },
    "de": {
        "language.name": "Deutsch",
        "window.title": "Bramble Tots",
        "gate.title": "Für Erwachsene",
        "gate.ask": "Tippen Sie {digits}",
        "gate.separator": ", ",
        "gate.for.link": "Dies öffnet eine Webseite.",
        "gate.for.corner": "Dies öffnet die Ecke für Erwachsene.",
        "gate.not_now": "Nicht jetzt",
        "gate.shut": "Zu viele Versuche. Bitte in einer Minute noch einmal versuchen.",
        "kiosk.quit": "Dies beendet das Spiel.",
        "ad.title": "Simulierte Werbung",
        "ad.note": "Platzhalter am Computer: Es wird keine echte Werbung gezeigt",
        "ad.countdown": "Schließt in {seconds} s",
        "page.loading": "Bramble Tots wird geladen …",
        "page.no_script": "Bramble Tots braucht JavaScript.",
        "page.no_wasm": "Dieser Browser kann Bramble Tots nicht ausführen: Ihm fehlt WebAssembly. "
                        "Bitte aktualisieren Sie ihn oder nehmen Sie einen anderen Browser.",
        "page.missing_file": "Eine Datei des Spiels konnte nicht geladen werden ({file}). Bitte "
                             "prüfen Sie die Verbindung und laden Sie die Seite neu.",
        "page.no_list": "Die Dateiliste des Spiels konnte nicht geladen werden ({why}). Bitte "
                        "prüfen Sie die Verbindung und laden Sie die Seite neu.",
        "page.stopped": "Bramble Tots wurde unerwartet beendet ({why}). Bitte laden Sie die Seite "
                        "neu.",
        "page.no_start": "Bramble Tots konnte nicht starten (Code {code}); die Konsole nennt den "
                         "Grund.",
    },
    "pt": {
        "language.name": "Português",
        "window.title": "Bramble Tots",
        "gate.title": "Para adultos",
        "gate.ask": "Toque {digits}",
        "gate.separator": ", ",
        "gate.for.link": "Isto abre uma página da web.",
        "gate.for.corner": "Isto abre o cantinho dos adultos.",
        "gate.not_now": "Agora não",
        "gate.shut": "Tentativas demais. Tente de novo daqui a um minuto.",
        "kiosk.quit": "Isto fecha o jogo.",
        "ad.title": "Anúncio simulado",
        "ad.note": "Substituto no computador: nenhum anúncio de verdade é mostrado",
        "ad.countdown": "Fecha em {seconds} s",
        "page.loading": "Bramble Tots está carregando…",
        "page.no_script": "Bramble Tots precisa de JavaScript.",
        "page.no_wasm": "Este navegador não consegue rodar Bramble Tots: ele não tem WebAssembly. "
                        "Atualize o navegador ou use outro.",
        "page.missing_file": "Não foi possível carregar um arquivo do jogo ({file}). Verifique a "
                             "conexão e recarregue a página.",
        "page.no_list": "Não foi possível carregar a lista de arquivos do jogo ({why}). Verifique "
                        "a conexão e recarregue a página.",
        "page.stopped": "Bramble Tots parou inesperadamente ({why}). Recarregue a página.",
        "page.no_start": "Bramble Tots não conseguiu iniciar (código {code}); o console diz o "
                         "motivo.",
    },
    "ru": {
        "language.name": "Русский",
        "window.title": "Bramble Tots",
        "gate.title": "Для взрослых",
        "gate.ask": "Нажмите {digits}",
        "gate.separator": ", ",
        "gate.for.link": "Откроется веб-страница.",
        "gate.for.corner": "Откроется уголок для взрослых.",
        "gate.not_now": "Не сейчас",
        "gate.shut": "Слишком много попыток. Попробуйте ещё раз через минуту.",
        "kiosk.quit": "Игра закроется.",
        "ad.title": "Имитация рекламы",
        "ad.note": "Заглушка на компьютере: настоящая реклама не показывается",
        "ad.countdown": "Закроется через {seconds} с",
        "page.loading": "Bramble Tots загружается…",
        "page.no_script": "Для Bramble Tots нужен JavaScript.",
        "page.no_wasm": "Этот браузер не может запустить Bramble Tots: в нём нет WebAssembly. "
                        "Обновите его или откройте другой браузер.",
        "page.missing_file": "Не удалось загрузить файл игры ({file}). Проверьте подключение и "
                             "перезагрузите страницу.",
        "page.no_list": "Не удалось загрузить список файлов игры ({why}). Проверьте подключение и "
                        "перезагрузите страницу.",
        "page.stopped": "Bramble Tots неожиданно остановилась ({why}). Перезагрузите страницу.",
        "page.no_start": "Bramble Tots не удалось запуститься (код {code}); причина указана в "
                         "консоли.",
    },
    "ca": {
        "language.name": "Català",
        "window.title": "Bramble Tots",
        "gate.title": "Per a adults",
        "gate.ask": "Toca {digits}",
        "gate.separator": ", ",
        "gate.for.link": "Això obre una pàgina web.",
        "gate.for.corner": "Això obre el racó dels adults.",
        "gate.not_now": "Ara no",
        "gate.shut": "Massa intents. Torna-ho a provar d'aquí a un minut.",
        "kiosk.quit": "Això tanca el joc.",
        "ad.title": "Anunci simulat",
        "ad.note": "Substitut a l'ordinador: no es mostra cap anunci real",
        "ad.countdown": "Es tanca en {seconds} s",
        "page.loading": "Bramble Tots s'està carregant…",
        "page.no_script": "Bramble Tots necessita JavaScript.",
        "page.no_wasm": "Aquest navegador no pot executar Bramble Tots: no té WebAssembly. "
                        "Actualitza'l o prova un altre navegador.",
        "page.missing_file": "No s'ha pogut carregar un fitxer del joc ({file}). Comprova la "
                             "connexió i torna a carregar la pàgina.",
        "page.no_list": "No s'ha pogut carregar la llista de fitxers del joc ({why}). Comprova la "
                        "connexió i torna a carregar la pàgina.",
        "page.stopped": "Bramble Tots s'ha aturat inesperadament ({why}). Torna a carregar la "
                        "pàgina.",
        "page.no_start": "Bramble Tots no s'ha pogut iniciar (codi {code}); la consola en diu el "
                         "motiu.",
    },
    "ro": {
        "language.name": "Română",
        "window.title": "Bramble Tots",
        "gate.title": "Pentru adulți",
        "gate.ask": "Atingeți {digits}",
        "gate.separator": ", ",
        "gate.for.link": "Se deschide o pagină web.",
        "gate.for.corner": "Se deschide colțul pentru adulți.",
        "gate.not_now": "Nu acum",
        "gate.shut": "Prea multe încercări. Încercați din nou peste un minut.",
        "kiosk.quit": "Jocul se închide.",
        "ad.title": "Reclamă simulată",
        "ad.note": "Înlocuitor pe calculator: nu se afișează nicio reclamă reală",
        "ad.countdown": "Se închide în {seconds} s",
        "page.loading": "Bramble Tots se încarcă…",
        "page.no_script": "Bramble Tots are nevoie de JavaScript.",
        "page.no_wasm": "Acest browser nu poate rula Bramble Tots: nu are WebAssembly. "
                        "Actualizați-l sau încercați alt browser.",
        "page.missing_file": "Un fișier al jocului nu a putut fi încărcat ({file}). Verificați "
                             "conexiunea și reîncărcați pagina.",
        "page.no_list": "Lista de fișiere a jocului nu a putut fi încărcată ({why}). Verificați "
                        "conexiunea și reîncărcați pagina.",
        "page.stopped": "Bramble Tots s-a oprit neașteptat ({why}). Reîncărcați pagina.",
        "page.no_start": "Bramble Tots nu a putut porni (cod {code}); consola arată de ce.",
    },
    "bg": {
        "language.name": "Български",
        "window.title": "Bramble Tots",
        "gate.title": "За възрастни",
        "gate.ask": "Докоснете {digits}",
        "gate.separator": ", ",
        "gate.for.link": "Ще се отвори уеб страница.",
        "gate.for.corner": "Ще се отвори кътът за възрастни.",
        "gate.not_now": "Не сега",
        "gate.shut": "Твърде много опити. Опитайте отново след минута.",
        "kiosk.quit": "Играта ще се затвори.",
        "ad.title": "Симулирана реклама",
        "ad.note": "Заместител на компютъра: не се показва истинска реклама",
        "ad.countdown": "Затваря се след {seconds} с",
        "page.loading": "Bramble Tots се зарежда…",
        "page.no_script": "Bramble Tots се нуждае от JavaScript.",
        "page.no_wasm": "Този браузър не може да стартира Bramble Tots: няма WebAssembly. "
                        "Обновете го или опитайте с друг браузър.",
        "page.missing_file": "Файл на играта не можа да се зареди ({file}). Проверете връзката и "
                             "презаредете страницата.",
        "page.no_list": "Списъкът с файлове на играта не можа да се зареди ({why}). Проверете "
                        "връзката и презаредете страницата.",
        "page.stopped": "Bramble Tots спря неочаквано ({why}). Презаредете страницата.",
        "page.no_start": "Bramble Tots не можа да стартира (код {code}); конзолата показва защо.",
    },
    "el": {
        "language.name": "Ελληνικά",
        "window.title": "Bramble Tots",
        "gate.title": "Για μεγάλους",
        "gate.ask": "Πατήστε {digits}",
        "gate.separator": ", ",
        "gate.for.link": "Ανοίγει μια ιστοσελίδα.",
        "gate.for.corner": "Ανοίγει τη γωνιά των μεγάλων.",
        "gate.not_now": "Όχι τώρα",
        "gate.shut": "Πάρα πολλές προσπάθειες. Δοκιμάστε ξανά σε ένα λεπτό.",
        "kiosk.quit": "Κλείνει το παιχνίδι.",
        "ad.title": "Προσομοίωση διαφήμισης",
        "ad.note": "Αντικατάσταση στον υπολογιστή: δεν εμφανίζεται πραγματική διαφήμιση",
        "ad.countdown": "Κλείνει σε {seconds} δευτ.",
        "page.loading": "Το Bramble Tots φορτώνει…",
        "page.no_script": "Το Bramble Tots χρειάζεται JavaScript.",
        "page.no_wasm": "Αυτό το πρόγραμμα περιήγησης δεν μπορεί να εκτελέσει το Bramble Tots: "
                        "δεν έχει WebAssembly. Ενημερώστε το ή δοκιμάστε άλλο πρόγραμμα "
                        "περιήγησης.",
        "page.missing_file": "Δεν φορτώθηκε ένα αρχείο του παιχνιδιού ({file}). Ελέγξτε τη "
                             "σύνδεση και φορτώστε ξανά τη σελίδα.",
        "page.no_list": "Δεν φορτώθηκε η λίστα αρχείων του παιχνιδιού ({why}). Ελέγξτε τη "
                        "σύνδεση και φορτώστε ξανά τη σελίδα.",
        "page.stopped": "Το Bramble Tots σταμάτησε απροσδόκητα ({why}). Φορτώστε ξανά τη σελίδα.",
        "page.no_start": "Το Bramble Tots δεν μπόρεσε να ξεκινήσει (κωδικός {code}). Η κονσόλα "
                         "δείχνει γιατί.",
    },
    "be": {
        "language.name": "Беларуская",
        "window.title": "Bramble Tots",
        "gate.title": "Для дарослых",
        "gate.ask": "Націсніце {digits}",
        "gate.separator": ", ",
        "gate.for.link": "Адкрыецца вэб-старонка.",
        "gate.for.corner": "Адкрыецца куток для дарослых.",
        "gate.not_now": "Не зараз",
        "gate.shut": "Занадта шмат спроб. Паспрабуйце зноў праз хвіліну.",
        "kiosk.quit": "Гульня закрыецца.",
        "ad.title": "Імітацыя рэкламы",
        "ad.note": "Замена на камп'ютары: сапраўдная рэклама не паказваецца",
        "ad.countdown": "Закрыецца праз {seconds} с",
        "page.loading": "Bramble Tots загружаецца…",
        "page.no_script": "Для Bramble Tots патрэбны JavaScript.",
        "page.no_wasm": "Гэты браўзер не можа запусціць Bramble Tots: у ім няма WebAssembly. "
                        "Абнавіце яго або адкрыйце іншы браўзер.",
        "page.missing_file": "Не ўдалося загрузіць файл гульні ({file}). Праверце падключэнне і "
                             "перазагрузіце старонку.",
        "page.no_list": "Не ўдалося загрузіць спіс файлаў гульні ({why}). Праверце падключэнне і "
                        "перазагрузіце старонку.",
        "page.stopped": "Bramble Tots нечакана спынілася ({why}). Перазагрузіце старонку.",
        "page.no_start": "Bramble Tots не ўдалося запусціцца (код {code}); прычына паказана ў "
                         "кансолі.",
    },
}

for _code, _words in DIGITS.items():
    for _d, _w in enumerate(_words.split()):
        TEXTS[_code]["digit.%d" % _d] = _w
