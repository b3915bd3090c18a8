<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>DeviceLibrary</name>
    <message>
        <source>Was bis dahin aufgezeichnet wurde (%1 Sekunden), bleibt erhalten und kann wie gewohnt gespeichert werden.</source>
        <translation>What was recorded until then (%1 seconds) is kept and can be saved as usual.</translation>
    </message>
    <message>
        <source>Das Programm arbeitet ohne Geräte weiter; Messungen sind nicht möglich.</source>
        <translation>The program carries on without devices; no measurement is possible.</translation>
    </message>
    <message>
        <source>Für die IT:</source>
        <translation>For the IT:</translation>
    </message>
    <message>
        <source>Die Geräte können nicht verwendet werden. Das Programm arbeitet ohne Geräte weiter; Messungen sind nicht möglich. Bitte geben Sie diese Meldung an Ihre IT weiter.</source>
        <translation>The devices cannot be used. The program carries on without devices; no measurement is possible. Please pass this message on to your IT.</translation>
    </message>
    <message>
        <source>Die Gerätebibliothek „%1“ ist nicht vorhanden.</source>
        <translation>The device library &quot;%1&quot; is missing.</translation>
    </message>
    <message>
        <source>Die Gerätebibliothek „%1“ kann nicht geladen werden: die Datei ist keine Programmbibliothek.</source>
        <translation>The device library &quot;%1&quot; cannot be loaded: the file is not a shared library.</translation>
    </message>
    <message>
        <source>Die Gerätebibliothek „%1“ kann nicht geladen werden: sie ist für einen anderen Prozessor gebaut.</source>
        <translation>The device library &quot;%1&quot; cannot be loaded: it was built for another processor.</translation>
    </message>
    <message>
        <source>Die Gerätebibliothek „%1“ kann nicht geladen werden: sie braucht die Programmbibliothek „%2“, die auf diesem Rechner nicht gefunden wird.</source>
        <translation>The device library &quot;%1&quot; cannot be loaded: it needs the shared library &quot;%2&quot;, which is not found on this computer.</translation>
    </message>
    <message>
        <source>Die Gerätebibliothek „%1“ kann nicht geladen werden: sie braucht die Funktion „%2“, die keine der Programmbibliotheken dieses Rechners anbietet.</source>
        <translation>The device library &quot;%1&quot; cannot be loaded: it needs the function &quot;%2&quot;, which no shared library of this computer offers.</translation>
    </message>
    <message>
        <source>Die Gerätebibliothek „%1“ kann nicht geladen werden (Meldung des Systems: %2).</source>
        <translation>The device library &quot;%1&quot; cannot be loaded (the system says: %2).</translation>
    </message>
    <message>
        <source>Die Gerätebibliothek „%1“ wurde für die Fassung %2 der Geräteschnittstelle gebaut; dieses Programm kennt die Fassungen 1 bis %3. Bitte eine passende Fassung der Bibliothek oder des Programms einspielen.</source>
        <translation>The device library &quot;%1&quot; was built for version %2 of the device interface; this program knows versions 1 to %3. Please install a matching version of the library or of the program.</translation>
    </message>
    <message>
        <source>Die Geräteanbindung &quot;%1&quot; ist unbekannt. Möglich sind: &quot;library&quot;, &quot;library:&lt;Ordner&gt;&quot;, &quot;simulator&quot;, &quot;simulator:&lt;Datei&gt;&quot; und &quot;none&quot; (Umgebungsvariable TREMORA_DEVICES oder Einstellung &quot;devices&quot;).</source>
        <translation>The device choice &quot;%1&quot; is unknown. Possible are: &quot;library&quot;, &quot;library:&lt;folder&gt;&quot;, &quot;simulator&quot;, &quot;simulator:&lt;file&gt;&quot; and &quot;none&quot; (environment variable TREMORA_DEVICES or setting &quot;devices&quot;).</translation>
    </message>
    <message>
        <source>Der Ordner der Gerätebibliotheken „%1“ ist kein vollständiger Pfad; er hinge vom Ordner ab, in dem das Programm gestartet wird. Bitte den Ordner mit vollständigem Pfad angeben (zum Beispiel „library:/opt/kessmar/lib“).</source>
        <translation>The device library folder &quot;%1&quot; is not a full path; it would depend on the folder the program is started in. Please give the folder with its full path (for example &quot;library:/opt/kessmar/lib&quot;).</translation>
    </message>
    <message>
        <source>Die Gerätebibliothek der USB-Basisstation „%1“ ist nicht vorhanden: die Plattform (Stavolin) und ihre Sensoren stehen nicht zur Verfügung. Das Sitzsystem, der Dovrana-Trainer und das Kybernetik-Testgerät arbeiten über „%2“.</source>
        <translation>The device library of the USB base station &quot;%1&quot; is missing: the platform (Stavolin) and its sensors are not available. The seat system, the Dovrana trainer and the cybernetics-test device work through &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>Die Gerätebibliothek der Funkmodule „%1“ ist nicht vorhanden: das Sitzsystem, der Dovrana-Trainer und das Kybernetik-Testgerät stehen nicht zur Verfügung. Die Plattform (Stavolin) arbeitet über „%2“.</source>
        <translation>The device library of the radio modules &quot;%1&quot; is missing: the seat system, the Dovrana trainer and the cybernetics-test device are not available. The platform (Stavolin) works through &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>ohne Geräte</source>
        <translation>no devices</translation>
    </message>
    <message>
        <source>Gerätesimulator</source>
        <translation>Device simulator</translation>
    </message>
    <message>
        <source>In der Gerätebibliothek „%1“ fehlen die Funktionen „%2“.</source>
        <translation>The device library &quot;%1&quot; lacks the functions &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>In der Gerätebibliothek „%1“ fehlt die Funktion „%2“.</source>
        <translation>The device library &quot;%1&quot; lacks the function &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>Bei dieser Messung hat die Software %1 nicht richtig gearbeitet.</source>
        <translation>During this measurement the software %1 did not work properly.</translation>
    </message>
    <message>
        <source>Die Software %1 hat nicht richtig gearbeitet.</source>
        <translation>The software %1 did not work properly.</translation>
    </message>
    <message>
        <source>Sie hat %1 Sekunden lang nicht geantwortet; die Messung wurde deshalb angehalten.</source>
        <translation>It did not answer for %1 seconds; the measurement was therefore stopped.</translation>
    </message>
    <message>
        <source>Sie hat %1 Sekunden lang nicht geantwortet; so lange stand das Programm still.</source>
        <translation>It did not answer for %1 seconds; the program stood still for that long.</translation>
    </message>
    <message>
        <source>Sie hat bis zu %1 Millisekunden für eine Antwort gebraucht, vorgesehen sind höchstens %2; die Anzeige kann dabei stocken.</source>
        <translation>It took up to %1 milliseconds to answer, at most %2 are intended; the display may falter meanwhile.</translation>
    </message>
    <message>
        <source>Sie hat Messwerte geliefert, die nicht stimmen können; sie wurden verworfen, der Messung fehlen dadurch %1 Sekunden.</source>
        <translation>It delivered values that cannot be right; they were dropped, so the measurement lacks %1 seconds.</translation>
    </message>
    <message>
        <source>Sie hat mehr Messdaten angekündigt, als sie geliefert hat; verloren ging dabei nichts.</source>
        <translation>It announced more data than it delivered; nothing was lost.</translation>
    </message>
    <message>
        <source>Es lief keine Messung; gespeicherte Messungen sind nicht betroffen.</source>
        <translation>No measurement was running; stored measurements are not affected.</translation>
    </message>
    <message>
        <source>Dieser Durchgang wird nicht gewertet und muss noch einmal gemessen werden: drücken Sie dafür wieder „Start“. Die bereits gemessenen Durchgänge bleiben erhalten.</source>
        <translation>This trial is not scored and must be measured again: press “Start” once more. The trials measured before are kept.</translation>
    </message>
    <message>
        <source>Dieser Durchgang wird nicht gewertet und nach der Pause noch einmal gemessen; die bereits gemessenen Durchgänge bleiben erhalten.</source>
        <translation>This trial is not scored and is measured again after the pause; the trials measured before are kept.</translation>
    </message>
    <message>
        <source>Die Messung wurde mit „Stop“ beendet; von ihr wird nichts gespeichert.</source>
        <translation>The measurement was ended with &quot;Stop&quot;; nothing of it is saved.</translation>
    </message>
    <message>
        <source>Dieser Durchgang wird gewertet. Gespeichert werden kann die Messung wie gewohnt, sobald alle ihre Durchgänge gemessen sind.</source>
        <translation>This trial is scored. The measurement can be saved as usual once all its trials are measured.</translation>
    </message>
    <message>
        <source>Dieser Durchgang wird gewertet. Mit ihm sind alle Durchgänge gemessen; die Messung kann wie gewohnt gespeichert werden.</source>
        <translation>This trial is scored. With it all trials are measured; the measurement can be saved as usual.</translation>
    </message>
    <message>
        <source>Dieser Durchgang wird trotzdem gewertet. Mit ihm sind alle Durchgänge gemessen; die Messung kann wie gewohnt gespeichert werden.</source>
        <translation>This trial is scored nonetheless. With it all trials are measured; the measurement can be saved as usual.</translation>
    </message>
    <message>
        <source>Dieser Durchgang wird trotzdem gewertet. Gespeichert werden kann die Messung wie gewohnt, sobald alle ihre Durchgänge gemessen sind.</source>
        <translation>This trial is scored nonetheless. The measurement can be saved as usual once all its trials are measured.</translation>
    </message>
    <message>
        <source>Die Messwerte dieser Messung bleiben erhalten.</source>
        <translation>The values of this measurement are kept.</translation>
    </message>
    <message>
        <source>Was bis dahin aufgezeichnet wurde, bleibt erhalten und kann wie gewohnt gespeichert werden.</source>
        <translation>What was recorded until then is kept and can be saved as usual.</translation>
    </message>
    <message>
        <source>Die Messung kann trotzdem gespeichert werden; wiederholen Sie sie, wenn die Lücke stört.</source>
        <translation>The measurement can still be saved; repeat it if the gap matters.</translation>
    </message>
    <message>
        <source>Die Messung kann wie gewohnt gespeichert werden.</source>
        <translation>The measurement can be saved as usual.</translation>
    </message>
    <message>
        <source>Der Fehler liegt in der Software des Geräteherstellers, nicht am Patienten und nicht an diesem Programm. Wenn er wieder auftritt, wenden Sie sich bitte an den Hersteller der Geräte.</source>
        <translation>The fault lies in the device maker's software, not with the patient and not with this program. If it happens again, please contact the maker of the devices.</translation>
    </message>
    <message>
        <source>Der Ordner „%1“ auf dem Weg zu „%2“</source>
        <translation>The folder &quot;%1&quot; on the way to &quot;%2&quot;</translation>
    </message>
    <message>
        <source>Der Ordner „%1“, durch den die Verknüpfung „%2“ führt,</source>
        <translation>The folder &quot;%1&quot;, which the link &quot;%2&quot; leads through,</translation>
    </message>
    <message>
        <source>Der Ordner der Gerätebibliotheken „%1“</source>
        <translation>The folder of the device libraries &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Der Ordner „%1“, auf den der Ordner der Gerätebibliotheken „%2“ verweist,</source>
        <translation>The folder &quot;%1&quot;, which the folder of the device libraries &quot;%2&quot; points to,</translation>
    </message>
    <message>
        <source>Die Gerätebibliothek „%1“</source>
        <translation>The device library &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Die Datei „%1“, auf die die Gerätebibliothek „%2“ verweist,</source>
        <translation>The file &quot;%1&quot;, which the device library &quot;%2&quot; points to,</translation>
    </message>
    <message>
        <source>root oder dem Benutzer „%1“</source>
        <translation>root or the user &quot;%1&quot;</translation>
    </message>
    <message>
        <source>gehört dem Benutzer „%1“</source>
        <translation>belongs to the user &quot;%1&quot;</translation>
    </message>
    <message>
        <source>darf auch von anderen Benutzern verändert werden (Modus %1)</source>
        <translation>may be changed by other users too (mode %1)</translation>
    </message>
    <message>
        <source> und </source>
        <translation> and </translation>
    </message>
    <message>
        <source>Die Gerätebibliotheken werden nur aus Ordnern und Dateien geladen, die %1 gehören und die nur ihr Besitzer verändern darf; sonst könnte ein anderer Benutzer eine Gerätebibliothek austauschen. Das trifft hier nicht zu:</source>
        <translation>The device libraries are loaded only from folders and files that belong to %1 and that only their owner may change; otherwise another user could exchange a device library. Here this is not so:</translation>
    </message>
    <message>
        <source>Abhilfe (als root): %1</source>
        <translation>Remedy (as root): %1</translation>
    </message>
    <message>
        <source>der Basisstation</source>
        <translation>of the base station</translation>
    </message>
    <message>
        <source>der Funkmodule</source>
        <translation>of the radio modules</translation>
    </message>
</context>
<context>
    <name>BackupWindows</name>
    <message>
        <source>Die Datei „%1“ gibt es bereits. Möchten Sie sie ersetzen?</source>
        <translation>The file "%1" already exists. Do you want to replace it?</translation>
    </message>
</context>
<context>
    <name>DateField</name>
    <message>
        <source>de_DE</source>
        <translation>en_GB</translation>
    </message>
    <message>
        <source>„%1“ ist kein gültiges Datum: einen Monat %2 gibt es nicht. Bitte geben Sie einen Monat von 01 bis 12 ein.</source>
        <translation>&quot;%1&quot; is not a valid date: there is no month %2. Please enter a month from 01 to 12.</translation>
    </message>
    <message>
        <source>Den %1 gibt es nicht: der %2 %3 hat %4 Tage. Bitte geben Sie einen Tag dieses Monats ein.</source>
        <translation>There is no %1: %2 %3 has %4 days. Please enter a day of that month.</translation>
    </message>
    <message>
        <source>„%1“ ist kein gültiges Datum. Bitte geben Sie das Datum als TT.MM.JJJJ ein, zum Beispiel 02.11.1968.</source>
        <translation>"%1" is not a valid date. Please enter the date as DD.MM.YYYY, for example 02.11.1968.</translation>
    </message>
    <message>
        <source>Kalender</source>
        <translation>Calendar</translation>
    </message>
    <message>
        <source>Bitte geben Sie ein Datum als TT.MM.JJJJ ein, zum Beispiel 02.11.1968.</source>
        <translation>Please enter a date as DD.MM.YYYY, for example 02.11.1968.</translation>
    </message>
    <message>
        <source>Das Jahr %1 liegt außerhalb des gültigen Bereichs. Bitte geben Sie ein Jahr ab %2 ein.</source>
        <translation>The year %1 is out of range. Please enter a year from %2 on.</translation>
    </message>
    <message>
        <source>Das Datum %1 liegt in der Zukunft. Bitte geben Sie ein Datum bis heute ein.</source>
        <translation>The date %1 lies in the future. Please enter a date up to today.</translation>
    </message>
</context>
<context>
    <name>Grades</name>
    <message>
        <source>sehr gut</source>
        <translation>very good</translation>
    </message>
    <message>
        <source>gut</source>
        <translation>good</translation>
    </message>
    <message>
        <source>befriedigend</source>
        <translation>satisfactory</translation>
    </message>
    <message>
        <source>ausreichend</source>
        <translation>sufficient</translation>
    </message>
    <message>
        <source>mangelhaft</source>
        <translation>poor</translation>
    </message>
    <message>
        <source>ungenügend</source>
        <translation>insufficient</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <source>&amp;Auswertung</source>
        <translation>&amp;Evaluation</translation>
    </message>
    <message>
        <source>&amp;DSVG-Auswertung</source>
        <translation>&amp;DSVG evaluation</translation>
    </message>
    <message>
        <source>&amp;Drucken</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>&amp;Rohdaten Exportieren</source>
        <translation>&amp;Export raw data</translation>
    </message>
    <message>
        <source>&amp;Beenden</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Patient laden</source>
        <translation>&amp;Load patient</translation>
    </message>
    <message>
        <source>&amp;Neuen Patient anlegen</source>
        <translation>&amp;New patient</translation>
    </message>
    <message>
        <source>P&amp;atientendaten ansehen / bearbeiten</source>
        <translation>&amp;View / edit patient data</translation>
    </message>
    <message>
        <source>Pa&amp;tientendaten drucken</source>
        <translation>P&amp;rint patient data</translation>
    </message>
    <message>
        <source>Pat&amp;ient schließen</source>
        <translation>&amp;Close patient</translation>
    </message>
    <message>
        <source>Pati&amp;entengruppen verwalten</source>
        <translation>Manage patient &amp;groups</translation>
    </message>
    <message>
        <source>&amp;2D-Messung</source>
        <translation>&amp;2D measurement</translation>
    </message>
    <message>
        <source>Stav&amp;olin XtYt</source>
        <translation>Stav&amp;olin XtYt</translation>
    </message>
    <message>
        <source>DS&amp;VG-Messung</source>
        <translation>DS&amp;VG measurement</translation>
    </message>
    <message>
        <source>S&amp;tavoKybernetikTest</source>
        <translation>S&amp;tavo cybernetics test</translation>
    </message>
    <message>
        <source>Dovr&amp;ana XY</source>
        <translation>Dovr&amp;ana XY</translation>
    </message>
    <message>
        <source>Dovra&amp;na XtYt</source>
        <translation>Dovra&amp;na XtYt</translation>
    </message>
    <message>
        <source>&amp;Dovrana 2-fach</source>
        <translation>&amp;Dovrana two-sensor</translation>
    </message>
    <message>
        <source>Sit&amp;zsystem XY</source>
        <translation>Seat system &amp;XY</translation>
    </message>
    <message>
        <source>Sitzs&amp;ystem XtYt</source>
        <translation>Seat s&amp;ystem XtYt</translation>
    </message>
    <message>
        <source>Sitzsystem seit&amp;lich</source>
        <translation>Seat system &amp;lateral</translation>
    </message>
    <message>
        <source>Sitzsystem &amp;Kreise</source>
        <translation>Seat system &amp;circles</translation>
    </message>
    <message>
        <source>&amp;Sitztachometer</source>
        <translation>&amp;Seat tachometer</translation>
    </message>
    <message>
        <source>Koo&amp;rdinations-Check</source>
        <translation>Coo&amp;rdination check</translation>
    </message>
    <message>
        <source>&amp;Druckoptionen</source>
        <translation>&amp;Print options</translation>
    </message>
    <message>
        <source>&amp;Autostartschwelle</source>
        <translation>&amp;Autostart threshold</translation>
    </message>
    <message>
        <source>&amp;Filter an/aus</source>
        <translation>&amp;Filter on/off</translation>
    </message>
    <message>
        <source>F&amp;ilterkriterien</source>
        <translation>Filter &amp;criteria</translation>
    </message>
    <message>
        <source>&amp;Sichern/Wiederherstellen</source>
        <translation>&amp;Backup/restore</translation>
    </message>
    <message>
        <source>&amp;Patienten- und Messdaten exportieren</source>
        <translation>&amp;Export patient and measurement data</translation>
    </message>
    <message>
        <source>P&amp;atienten- und Messdaten importieren</source>
        <translation>&amp;Import patient and measurement data</translation>
    </message>
    <message>
        <source>&amp;Gelöschte Datensätze entgültig entfernen</source>
        <translation>&amp;Remove deleted records for good</translation>
    </message>
    <message>
        <source>&amp;Tremora 6 aktualisieren</source>
        <translation>&amp;Update Tremora 6</translation>
    </message>
    <message>
        <source>&amp;Informationen über Tremora 6</source>
        <translation>&amp;About Tremora 6</translation>
    </message>
    <message>
        <source>&amp;Benutzerhandbuch</source>
        <translation>User &amp;manual</translation>
    </message>
    <message>
        <source>2-fach-Messung</source>
        <translation>Two-plot measurement</translation>
    </message>
    <message>
        <source>4-fach-Messung</source>
        <translation>Four-plot measurement</translation>
    </message>
    <message>
        <source>Personalisierung</source>
        <translation>Personalisation</translation>
    </message>
    <message>
        <source>&amp;Datei</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Patientendaten</source>
        <translation>&amp;Patient data</translation>
    </message>
    <message>
        <source>&amp;Messungen</source>
        <translation>&amp;Measurements</translation>
    </message>
    <message>
        <source>&amp;Einstellungen</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>D&amp;atenbank</source>
        <translation>D&amp;atabase</translation>
    </message>
    <message>
        <source>&amp;Hilfe</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Sprache</source>
        <translation>&amp;Language</translation>
    </message>
</context>
<context>
    <name>MeasurementWindow</name>
    <message>
        <source>Die gewählte Messung ist von einer anderen Art und kann nicht eingeblendet werden.</source>
        <translation>The chosen measurement is of another kind and cannot be shown.</translation>
    </message>
    <message>
        <source>Die Messung konnte nicht gespeichert werden: keine Datenbank.</source>
        <translation>The measurement could not be saved: no database.</translation>
    </message>
    <message>
        <source>Die Messung konnte nicht gespeichert werden: %1</source>
        <translation>The measurement could not be saved: %1</translation>
    </message>
</context>
<context>
    <name>MediaFiles</name>
    <message>
        <source>Klang %1 der Klangliste ist keine WAV-Datei.</source>
        <translation>Sound %1 of the sound list is not a WAV file.</translation>
    </message>
    <message>
        <source>Die Klänge können nicht vorbereitet werden: %1</source>
        <translation>The sounds cannot be prepared: %1</translation>
    </message>
    <message>
        <source>Die Datei ist zu kurz.</source>
        <translation>The file is too short.</translation>
    </message>
    <message>
        <source>Die Datei hat nicht das erwartete Format.</source>
        <translation>The file does not have the expected format.</translation>
    </message>
    <message>
        <source>Die Datei nennt zu viele Einträge (%1).</source>
        <translation>The file names too many entries (%1).</translation>
    </message>
    <message>
        <source>Eintrag %1 ist unvollständig.</source>
        <translation>Entry %1 is incomplete.</translation>
    </message>
    <message>
        <source>Die Datei enthält nach dem letzten Eintrag weitere Daten.</source>
        <translation>The file holds further data after its last entry.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ fehlt oder kann nicht gelesen werden.</source>
        <translation>The file “%1” is missing or cannot be read.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist beschädigt: Sie ist zu groß.</source>
        <translation>The file “%1” is damaged: it is too large.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist beschädigt: %2</source>
        <translation>The file “%1” is damaged: %2</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist beschädigt: Bild %2 ist nicht lesbar.</source>
        <translation>The file “%1” is damaged: picture %2 cannot be read.</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Ja</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Nein</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Warnung</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Bestätigung</source>
        <translation>Confirmation</translation>
    </message>
</context>
<context>
    <name>PatientView</name>
    <message>
        <source>Datum: %1 %2</source>
        <translation>Date: %1 %2</translation>
    </message>
</context>
<context>
    <name>Patienten</name>
    <message>
        <source>Der Patient ist nicht mehr in der Datenbank.</source>
        <translation>The patient is no longer in the database.</translation>
    </message>
</context>
<context>
    <name>RawExport</name>
    <message>
        <source>Die Datei davor wurde als %1 geschrieben; die übrigen ausgewählten Messungen wurden nicht exportiert.</source>
        <translation>The file before it was written as %1; the other chosen measurements were not exported.</translation>
    </message>
    <message>
        <source>Wählen Sie unter „Export-Ordner“ einen bestehenden Ordner und exportieren Sie dann erneut.</source>
        <translation>Choose an existing folder under "Export folder" and export again.</translation>
    </message>
    <message>
        <source>Beheben Sie den genannten Grund und exportieren Sie dann erneut.</source>
        <translation>Remove the cause named above and export again.</translation>
    </message>
    <message>
        <source>Es wurde nichts exportiert.</source>
        <translation>Nothing was exported.</translation>
    </message>
    <message>
        <source>Zur Teilmessung %1 fehlt der Messkopf.</source>
        <translation>The header of trial %1 is missing.</translation>
    </message>
    <message>
        <source>Die Messung hat %1 Kurven; diese Messart hat höchstens %2.</source>
        <translation>The measurement has %1 plots; this kind has at most %2.</translation>
    </message>
    <message>
        <source>Auf dem Datenträger ist nicht genug Platz.</source>
        <translation>There is not enough space on the disk.</translation>
    </message>
    <message>
        <source>Das Speicherkontingent ist erschöpft.</source>
        <translation>The disk quota is exhausted.</translation>
    </message>
    <message>
        <source>Die Datei ist zu groß für den Datenträger.</source>
        <translation>The file is too large for the disk.</translation>
    </message>
    <message>
        <source>Keine Berechtigung zum Schreiben in diesen Ordner.</source>
        <translation>No permission to write to this folder.</translation>
    </message>
    <message>
        <source>Der Datenträger ist schreibgeschützt.</source>
        <translation>The disk is write-protected.</translation>
    </message>
    <message>
        <source>Der Ordner existiert nicht.</source>
        <translation>The folder does not exist.</translation>
    </message>
    <message>
        <source>An dieser Stelle liegt ein Ordner.</source>
        <translation>A folder of this name is in the way.</translation>
    </message>
    <message>
        <source>Der Dateiname ist zu lang.</source>
        <translation>The file name is too long.</translation>
    </message>
    <message>
        <source>Ein Ein-/Ausgabefehler ist aufgetreten.</source>
        <translation>An input/output error occurred.</translation>
    </message>
    <message>
        <source>Systemfehler %1 (%2).</source>
        <translation>System error %1 (%2).</translation>
    </message>
    <message>
        <source>Messung vom %1 %2</source>
        <translation>Measurement of %1 %2</translation>
    </message>
    <message>
        <source>_2D</source>
        <translation>_2D</translation>
    </message>
    <message>
        <source>_DSVG</source>
        <translation>_DSVG</translation>
    </message>
    <message>
        <source>_SKT</source>
        <translation>_SKT</translation>
    </message>
    <message>
        <source>Wählen Sie unter „Export-Ordner“ einen Ordner, in den Sie schreiben dürfen und auf dessen Datenträger Platz ist, und exportieren Sie dann erneut.</source>
        <translation>Choose a folder under "Export folder" that you may write into and whose disk has room, and export again.</translation>
    </message>
    <message>
        <source>Es ist kein Export-Ordner gewählt.</source>
        <translation>No export folder is chosen.</translation>
    </message>
    <message>
        <source>Der Export-Ordner %1 existiert nicht.</source>
        <translation>The export folder %1 does not exist.</translation>
    </message>
    <message>
        <source>%1: Die Messung ist nicht mehr in der Datenbank.</source>
        <translation>%1: The measurement is no longer in the database.</translation>
    </message>
    <message>
        <source>Es ist keine Messung zum Exportieren ausgewählt.</source>
        <translation>No measurement is selected for export.</translation>
    </message>
    <message>
        <source>Diese Messungen wurden nicht exportiert:
%1</source>
        <translation>These measurements were not exported:
%1</translation>
    </message>
    <message>
        <source>Die %1 Dateien davor wurden in den Ordner %2 geschrieben; die übrigen ausgewählten Messungen wurden nicht exportiert.</source>
        <translation>The %1 files before it were written into the folder %2; the other chosen measurements were not exported.</translation>
    </message>
    <message>
        <source>Exportieren beendet: „%1“ geschrieben.</source>
        <translation>Export finished: &quot;%1&quot; written.</translation>
    </message>
    <message>
        <source>Exportieren beendet: %1 Dateien im Ordner „%2“ geschrieben.</source>
        <translation>Export finished: %1 files written in the folder &quot;%2&quot;.</translation>
    </message>
</context>
<context>
    <name>SensorPanel</name>
    <message>
        <source>Batterie: %1 V</source>
        <translation>Battery: %1 V</translation>
    </message>
    <message>
        <source>Signalstärke: %1 db</source>
        <translation>Signal strength: %1 db</translation>
    </message>
    <message>
        <source>Sensoren</source>
        <translation>Sensors</translation>
    </message>
    <message>
        <source>Verfügbar:</source>
        <translation>Available:</translation>
    </message>
    <message>
        <source>Auswahl:</source>
        <translation>Selection:</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>Shell</name>
    <message>
        <source>Die Datei „%1“ kann nicht angezeigt werden: Für PDF-Dateien ist kein Programm eingerichtet. Bitte installieren Sie ein Programm zum Anzeigen von PDF-Dateien (zum Beispiel „evince“ oder „okular“) oder legen Sie eines als Standard fest.</source>
        <translation>The file "%1" cannot be shown: no program is set up for PDF files. Please install a program that shows PDF files (for example "evince" or "okular") or make one the default.</translation>
    </message>
    <message>
        <source>Die Datei liegt im temporären Ordner des Programms und wird beim nächsten Programmstart gelöscht; kopieren Sie sie an einen anderen Ort, wenn Sie sie behalten möchten.</source>
        <translation>The file lies in the program's temporary folder and is removed at the next start; copy it elsewhere if you want to keep it.</translation>
    </message>
</context>
<context>
    <name>StringTable</name>
    <message>
        <source>2D-Messung</source>
        <translation>2D measurement</translation>
    </message>
    <message>
        <source>DSVG</source>
        <translation>DSVG</translation>
    </message>
    <message>
        <source>StavoKybernetikTest</source>
        <translation>Stavo cybernetics test</translation>
    </message>
    <message>
        <source>Stavolin 2-fach</source>
        <translation>Stavolin two-plot</translation>
    </message>
    <message>
        <source>Stavolin 4-fach</source>
        <translation>Stavolin four-plot</translation>
    </message>
    <message>
        <source>Dovrana XY</source>
        <translation>Dovrana XY</translation>
    </message>
    <message>
        <source>Dovrana XtYt</source>
        <translation>Dovrana XtYt</translation>
    </message>
    <message>
        <source>Dovrana 2fach</source>
        <translation>Dovrana two-sensor</translation>
    </message>
    <message>
        <source>Sitzsystem XY</source>
        <translation>Seat system XY</translation>
    </message>
    <message>
        <source>Sitzsystem XtYt</source>
        <translation>Seat system XtYt</translation>
    </message>
    <message>
        <source>Sitzsystem seitlich</source>
        <translation>Seat system lateral</translation>
    </message>
    <message>
        <source>Sitzsystem Kreise</source>
        <translation>Seat system circles</translation>
    </message>
    <message>
        <source>Sitztachometer</source>
        <translation>Seat tachometer</translation>
    </message>
    <message>
        <source>sehr gut</source>
        <translation>very good</translation>
    </message>
    <message>
        <source>gut</source>
        <translation>good</translation>
    </message>
    <message>
        <source>befriedigend</source>
        <translation>satisfactory</translation>
    </message>
    <message>
        <source>ausreichend</source>
        <translation>sufficient</translation>
    </message>
    <message>
        <source>mangelhaft</source>
        <translation>poor</translation>
    </message>
    <message>
        <source>ungenügend</source>
        <translation>insufficient</translation>
    </message>
    <message>
        <source>STAVOLIN</source>
        <translation>STAVOLIN</translation>
    </message>
    <message>
        <source>Sensor2</source>
        <translation>Sensor2</translation>
    </message>
    <message>
        <source>Sensor3</source>
        <translation>Sensor3</translation>
    </message>
    <message>
        <source>Sensor4</source>
        <translation>Sensor4</translation>
    </message>
    <message>
        <source>Rechts 1</source>
        <translation>Right 1</translation>
    </message>
    <message>
        <source>Links 1</source>
        <translation>Left 1</translation>
    </message>
    <message>
        <source>Rechts 2</source>
        <translation>Right 2</translation>
    </message>
    <message>
        <source>Links 2</source>
        <translation>Left 2</translation>
    </message>
    <message>
        <source>Rechts 3</source>
        <translation>Right 3</translation>
    </message>
    <message>
        <source>Links 3</source>
        <translation>Left 3</translation>
    </message>
    <message>
        <source>Dovrana</source>
        <translation>Dovrana</translation>
    </message>
    <message>
        <source>Hand</source>
        <translation>Hand</translation>
    </message>
    <message>
        <source>niedrig</source>
        <translation>low</translation>
    </message>
    <message>
        <source>mittel</source>
        <translation>medium</translation>
    </message>
    <message>
        <source>hoch</source>
        <translation>high</translation>
    </message>
    <message>
        <source>Beide Riegel offen</source>
        <translation>Both latches open</translation>
    </message>
    <message>
        <source>Ein Riegel Geschlossen</source>
        <translation>One latch closed</translation>
    </message>
    <message>
        <source>Beide Riegel geschlossen</source>
        <translation>Both latches closed</translation>
    </message>
    <message>
        <source>HWS</source>
        <translation>CS</translation>
    </message>
    <message>
        <source>SR</source>
        <translation>RSh</translation>
    </message>
    <message>
        <source>SL</source>
        <translation>LSh</translation>
    </message>
    <message>
        <source>BWS</source>
        <translation>TS</translation>
    </message>
    <message>
        <source>ER</source>
        <translation>REl</translation>
    </message>
    <message>
        <source>EL</source>
        <translation>LEl</translation>
    </message>
    <message>
        <source>LWS</source>
        <translation>LS</translation>
    </message>
    <message>
        <source>HR</source>
        <translation>RHi</translation>
    </message>
    <message>
        <source>HL</source>
        <translation>LHi</translation>
    </message>
    <message>
        <source>HAR</source>
        <translation>RHa</translation>
    </message>
    <message>
        <source>HAL</source>
        <translation>LHa</translation>
    </message>
    <message>
        <source>KR</source>
        <translation>RK</translation>
    </message>
    <message>
        <source>KL</source>
        <translation>LK</translation>
    </message>
    <message>
        <source>SGR</source>
        <translation>RA</translation>
    </message>
    <message>
        <source>SGL</source>
        <translation>LA</translation>
    </message>
    <message>
        <source>Kopf</source>
        <translation>Head</translation>
    </message>
    <message>
        <source>Becken</source>
        <translation>Pelvis</translation>
    </message>
    <message>
        <source>FR</source>
        <translation>RF</translation>
    </message>
    <message>
        <source>FL</source>
        <translation>LF</translation>
    </message>
    <message>
        <source>morgens</source>
        <translation>morning</translation>
    </message>
    <message>
        <source>mittags</source>
        <translation>noon</translation>
    </message>
    <message>
        <source>nachmittags</source>
        <translation>afternoon</translation>
    </message>
    <message>
        <source>abends</source>
        <translation>evening</translation>
    </message>
    <message>
        <source>nachts</source>
        <translation>night</translation>
    </message>
    <message>
        <source>bei Bedarf</source>
        <translation>as needed</translation>
    </message>
    <message>
        <source>Benutzerhandbuch</source>
        <translation>User Manual</translation>
    </message>
    <message>
        <source>Koordinations-Check</source>
        <translation>Coordination check</translation>
    </message>
    <message>
        <source>Seite %d/%d</source>
        <translation>Page %d/%d</translation>
    </message>
    <message>
        <source>Schmerzintensität</source>
        <translation>Pain intensity</translation>
    </message>
    <message>
        <source>Patientendaten</source>
        <translation>Patient data</translation>
    </message>
    <message>
        <source>Neuen Patient anlegen</source>
        <translation>Create new patient</translation>
    </message>
    <message>
        <source>Angelegten Patient laden</source>
        <translation>Load existing patient</translation>
    </message>
    <message>
        <source>Anderen Patient laden</source>
        <translation>Load another patient</translation>
    </message>
    <message>
        <source>Gespeicherte Messungen</source>
        <translation>Stored measurements</translation>
    </message>
    <message>
        <source>Gespeicherte Messungen von %s %s</source>
        <translation>Stored measurements of %s %s</translation>
    </message>
    <message>
        <source>Patient</source>
        <translation>patient</translation>
    </message>
    <message>
        <source>Patienten</source>
        <translation>patients</translation>
    </message>
    <message>
        <source>Messung</source>
        <translation>measurement</translation>
    </message>
    <message>
        <source>Messungen</source>
        <translation>measurements</translation>
    </message>
    <message>
        <source>Messungen von %s</source>
        <translation>Measurements of %s</translation>
    </message>
    <message>
        <source>Messungen von %s %s</source>
        <translation>Measurements of %s %s</translation>
    </message>
    <message>
        <source>Datum</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Warten...</source>
        <translation>Waiting...</translation>
    </message>
    <message>
        <source>Messung wirklich löschen?</source>
        <translation>Really delete the measurement?</translation>
    </message>
    <message>
        <source>Display-Auflösung wird nicht unterstützt</source>
        <translation>Display resolution is not supported</translation>
    </message>
    <message>
        <source>Alle gelöschten Datensätze (%d %s, %d %s) werden endgültig aus der Datenbank entfernt. Möchten Sie fortfahren?</source>
        <translation>All deleted records (%d %s, %d %s) will be removed from the database for good. Do you want to continue?</translation>
    </message>
    <message>
        <source>Patient-Nr existiert bereits. Eintrag wurde angepasst.</source>
        <translation>Patient no. exists already. The entry was adjusted.</translation>
    </message>
    <message>
        <source>Möchten Sie die Verknüpfung wirklich löschen?</source>
        <translation>Do you really want to delete the link?</translation>
    </message>
    <message>
        <source>Den Patienten wirklich löschen? Alle Messungen zum Patienten werden gelöscht</source>
        <translation>Really delete the patient? All measurements of the patient will be deleted</translation>
    </message>
    <message>
        <source>Eine neue Programmversion (%s) von Tremora6 ist verfügbar. Möchten Sie diese herunterladen?</source>
        <translation>A new program version (%s) of Tremora6 is available. Do you want to download it?</translation>
    </message>
    <message>
        <source>%d Messungen mit insgesamt %d Messdurchgängen ausgewählt</source>
        <translation>%d measurements with %d trials in all selected</translation>
    </message>
</context>
<context>
    <name>TDBFilterForm</name>
    <message>
        <source>Datenbankfilter</source>
        <translation>Database filter</translation>
    </message>
    <message>
        <source>Filterkriterien</source>
        <translation>Filter criteria</translation>
    </message>
    <message>
        <source>Geburtsdatum:</source>
        <translation>Date of birth:</translation>
    </message>
    <message>
        <source>von</source>
        <translation>from</translation>
    </message>
    <message>
        <source>bis</source>
        <translation>to</translation>
    </message>
    <message>
        <source>Geschlecht:</source>
        <translation>Sex:</translation>
    </message>
    <message>
        <source>weiblich</source>
        <translation>female</translation>
    </message>
    <message>
        <source>männlich</source>
        <translation>male</translation>
    </message>
    <message>
        <source>Körpergröße:</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>Korpergewicht:</source>
        <translation>Body weight:</translation>
    </message>
    <message>
        <source>kg</source>
        <translation>kg</translation>
    </message>
    <message>
        <source>Krankenversicherung:</source>
        <translation>Health insurance:</translation>
    </message>
    <message>
        <source>gesetzlich</source>
        <translation>statutory</translation>
    </message>
    <message>
        <source>privat</source>
        <translation>private</translation>
    </message>
    <message>
        <source>Sehhilfe</source>
        <translation>Visual aid</translation>
    </message>
    <message>
        <source>links</source>
        <translation>left</translation>
    </message>
    <message>
        <source>rechts</source>
        <translation>right</translation>
    </message>
    <message>
        <source>ohne</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Schuheinlage</source>
        <translation>Shoe insert</translation>
    </message>
    <message>
        <source>Hörhilfe</source>
        <translation>Hearing aid</translation>
    </message>
    <message>
        <source>Aufbißbehelf</source>
        <translation>Bite splint</translation>
    </message>
    <message>
        <source>Ja</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Händigkeit:</source>
        <translation>Handedness:</translation>
    </message>
    <message>
        <source>Gruppenzugehörigkeit:</source>
        <translation>Group membership:</translation>
    </message>
    <message>
        <source>Zeitpunkt der Messaufnahme:</source>
        <translation>Time of measurement:</translation>
    </message>
    <message>
        <source>Zurücksetzen</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Anwenden</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Körpergröße</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Körpergewicht</source>
        <translation>Body weight</translation>
    </message>
    <message>
        <source>%1: Bitte geben Sie eine ganze Zahl ein (oder lassen Sie das Feld leer).</source>
        <translation>%1: Please enter a whole number (or leave the field empty).</translation>
    </message>
</context>
<context>
    <name>TExportForm</name>
    <message>
        <source>Exportieren</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Suche nach Name:</source>
        <translation>Search by name:</translation>
    </message>
    <message>
        <source>Suche nach Nr.:</source>
        <translation>Search by no.:</translation>
    </message>
    <message>
        <source>Messungen zum Exportieren auswählen</source>
        <translation>Select measurements to export</translation>
    </message>
    <message>
        <source>Messungen</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>Alle Messungen exportieren</source>
        <translation>Export all measurements</translation>
    </message>
    <message>
        <source>Export-Ordner:</source>
        <translation>Export folder:</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Tremora 6</source>
        <translation>Tremora 6</translation>
    </message>
    <message>
        <source>Patienten</source>
        <translation>Patients</translation>
    </message>
    <message>
        <source>Patient:</source>
        <translation>Patient:</translation>
    </message>
    <message>
        <source>Patientendaten ansehen / bearbeiten</source>
        <translation>View / edit patient data</translation>
    </message>
    <message>
        <source>Patientendaten drucken</source>
        <translation>Print patient data</translation>
    </message>
    <message>
        <source>Patient schließen</source>
        <translation>Close patient</translation>
    </message>
    <message>
        <source>Neuen Patient anlegen</source>
        <translation>Create new patient</translation>
    </message>
    <message>
        <source>Angelegten Patient laden</source>
        <translation>Load existing patient</translation>
    </message>
    <message>
        <source>Gespeicherte Messungen</source>
        <translation>Stored measurements</translation>
    </message>
    <message>
        <source>Messung löschen</source>
        <translation>Delete measurement</translation>
    </message>
    <message>
        <source>Messungen</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>STAVOLIN / QUILMAR</source>
        <translation>STAVOLIN / QUILMAR</translation>
    </message>
    <message>
        <source>2D-Messung für Stavolin und Quilmar</source>
        <translation>2D measurement for Stavolin and Quilmar</translation>
    </message>
    <message>
        <source>DSVG-Messung</source>
        <translation>DSVG measurement</translation>
    </message>
    <message>
        <source>StavoKybernetikTest (SKT) für Stavolin und Quilmar</source>
        <translation>Stavo cybernetics test (SKT) for Stavolin and Quilmar</translation>
    </message>
    <message>
        <source>DOVRANA</source>
        <translation>DOVRANA</translation>
    </message>
    <message>
        <source>XY-Messung</source>
        <translation>XY measurement</translation>
    </message>
    <message>
        <source>XtYt-Messung</source>
        <translation>XtYt measurement</translation>
    </message>
    <message>
        <source>2-fach-Messung</source>
        <translation>Two-sensor measurement</translation>
    </message>
    <message>
        <source>SITZSYSTEM</source>
        <translation>SEAT SYSTEM</translation>
    </message>
    <message>
        <source>Seitlich</source>
        <translation>Lateral</translation>
    </message>
    <message>
        <source>Kreise</source>
        <translation>Circles</translation>
    </message>
    <message>
        <source>Sitztachometer</source>
        <translation>Seat tachometer</translation>
    </message>
    <message>
        <source>&amp;Datei</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Patientendaten</source>
        <translation>&amp;Patient data</translation>
    </message>
    <message>
        <source>&amp;Einstellungen</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>&amp;Sprache</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>&amp;Hilfe</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Beenden</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Pat&amp;ient schließen</source>
        <translation>&amp;Close patient</translation>
    </message>
    <message>
        <source>&amp;Informationen über Tremora 6</source>
        <translation>&amp;Information about Tremora 6</translation>
    </message>
    <message>
        <source>&amp;Benutzerhandbuch</source>
        <translation>&amp;User manual</translation>
    </message>
</context>
<context>
    <name>TForm13</name>
    <message>
        <source>Optionen</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Stavokybernetiktest</source>
        <translation>Stavo cybernetics test</translation>
    </message>
    <message>
        <source>Autostart-Schwelle:</source>
        <translation>Autostart threshold:</translation>
    </message>
    <message>
        <source>10%</source>
        <translation>10%</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Patientendaten</source>
        <translation>Patient data</translation>
    </message>
    <message>
        <source>Vorname, Name:</source>
        <translation>First name, name:</translation>
    </message>
    <message>
        <source>Geburtsdatum:</source>
        <translation>Date of birth:</translation>
    </message>
    <message>
        <source>Patient-Nr.:</source>
        <translation>Patient no.:</translation>
    </message>
    <message>
        <source>Optionale Patientendaten</source>
        <translation>Optional patient data</translation>
    </message>
    <message>
        <source>Straße, Nr.:</source>
        <translation>Street, no.:</translation>
    </message>
    <message>
        <source>PLZ, Ort:</source>
        <translation>Postcode, town:</translation>
    </message>
    <message>
        <source>Telefon:</source>
        <translation>Telephone:</translation>
    </message>
    <message>
        <source>Geschlecht:</source>
        <translation>Sex:</translation>
    </message>
    <message>
        <source>weiblich</source>
        <translation>female</translation>
    </message>
    <message>
        <source>männlich</source>
        <translation>male</translation>
    </message>
    <message>
        <source>Größe:</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>Gewicht:</source>
        <translation>Weight:</translation>
    </message>
    <message>
        <source>kg</source>
        <translation>kg</translation>
    </message>
    <message>
        <source>BMI:</source>
        <translation>BMI:</translation>
    </message>
    <message>
        <source>Krankenversicherung:</source>
        <translation>Health insurance:</translation>
    </message>
    <message>
        <source>gesetzlich</source>
        <translation>statutory</translation>
    </message>
    <message>
        <source>privat</source>
        <translation>private</translation>
    </message>
    <message>
        <source>Versicherungs-Nr.:</source>
        <translation>Insurance no.:</translation>
    </message>
    <message>
        <source>Sozialversicherungsnummer:</source>
        <translation>Social security number:</translation>
    </message>
    <message>
        <source>Sehhilfe</source>
        <translation>Visual aid</translation>
    </message>
    <message>
        <source>li</source>
        <translation>l</translation>
    </message>
    <message>
        <source>re</source>
        <translation>r</translation>
    </message>
    <message>
        <source>Schuheinlage</source>
        <translation>Shoe insert</translation>
    </message>
    <message>
        <source>Hörhilfe</source>
        <translation>Hearing aid</translation>
    </message>
    <message>
        <source>Aufbißbehelf</source>
        <translation>Bite splint</translation>
    </message>
    <message>
        <source>sonstige</source>
        <translation>other</translation>
    </message>
    <message>
        <source>Händigkeit:</source>
        <translation>Handedness:</translation>
    </message>
    <message>
        <source>rechts</source>
        <translation>right</translation>
    </message>
    <message>
        <source>links</source>
        <translation>left</translation>
    </message>
    <message>
        <source>Gruppenzugehörigkeit:</source>
        <translation>Group membership:</translation>
    </message>
    <message>
        <source>Optionale Dokumentation</source>
        <translation>Optional documentation</translation>
    </message>
    <message>
        <source>Gesicherte Diagnosen:</source>
        <translation>Confirmed diagnoses:</translation>
    </message>
    <message>
        <source>Medikation:</source>
        <translation>Medication:</translation>
    </message>
    <message>
        <source>Einnahme:</source>
        <translation>Intake:</translation>
    </message>
    <message>
        <source>morgens</source>
        <translation>morning</translation>
    </message>
    <message>
        <source>mittags</source>
        <translation>noon</translation>
    </message>
    <message>
        <source>nachmittags</source>
        <translation>afternoon</translation>
    </message>
    <message>
        <source>abends</source>
        <translation>evening</translation>
    </message>
    <message>
        <source>nachts</source>
        <translation>night</translation>
    </message>
    <message>
        <source>bei Bedarf</source>
        <translation>as needed</translation>
    </message>
    <message>
        <source>Anmerkungen / Dokumentation:</source>
        <translation>Notes / documentation:</translation>
    </message>
    <message>
        <source>Schmerzskala:</source>
        <translation>Pain scale:</translation>
    </message>
    <message>
        <source>Alle Eingabefelder leeren</source>
        <translation>Clear all input fields</translation>
    </message>
    <message>
        <source>Diesen Patient löschen</source>
        <translation>Delete this patient</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TForm3</name>
    <message>
        <source>Patient laden</source>
        <translation>Load patient</translation>
    </message>
    <message>
        <source>Suche nach Name:</source>
        <translation>Search by name:</translation>
    </message>
    <message>
        <source>Suche nach Nr.:</source>
        <translation>Search by no.:</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Patient Nr.</source>
        <translation>Patient no.</translation>
    </message>
    <message>
        <source>Letzter Zugriff</source>
        <translation>Last access</translation>
    </message>
    <message>
        <source>Patientendaten ansehen / bearbeiten</source>
        <translation>View / edit patient data</translation>
    </message>
    <message>
        <source>Patientendaten drucken</source>
        <translation>Print patient data</translation>
    </message>
    <message>
        <source>Neuen Patient anlegen</source>
        <translation>Create new patient</translation>
    </message>
    <message>
        <source>Patient Laden</source>
        <translation>Load patient</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TForm4</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Personalisierung</source>
        <translation>Personalisation</translation>
    </message>
    <message>
        <source>Institut:</source>
        <translation>Institution:</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Straße, Nr.:</source>
        <translation>Street, no.:</translation>
    </message>
    <message>
        <source>PLZ, Ort:</source>
        <translation>Postcode, town:</translation>
    </message>
    <message>
        <source>Land:</source>
        <translation>Country:</translation>
    </message>
    <message>
        <source>Telefon:</source>
        <translation>Telephone:</translation>
    </message>
    <message>
        <source>Fax:</source>
        <translation>Fax:</translation>
    </message>
    <message>
        <source>E-Mail:</source>
        <translation>E-mail:</translation>
    </message>
    <message>
        <source>URL:</source>
        <translation>URL:</translation>
    </message>
</context>
<context>
    <name>TForm5</name>
    <message>
        <source>2D-Messung</source>
        <translation>2D measurement</translation>
    </message>
    <message>
        <source>Teilmessungen:</source>
        <translation>Trials:</translation>
    </message>
    <message>
        <source>Geräteauswahl</source>
        <translation>Device selection</translation>
    </message>
    <message>
        <source>Einstellung Stavolin</source>
        <translation>Stavolin setting</translation>
    </message>
    <message>
        <source>Beide Riegel offen</source>
        <translation>Both latches open</translation>
    </message>
    <message>
        <source>Ein Riegel geschlossen</source>
        <translation>One latch closed</translation>
    </message>
    <message>
        <source>Beide Riegel geschlossen</source>
        <translation>Both latches closed</translation>
    </message>
    <message>
        <source>Mess-Einstellungen</source>
        <translation>Measurement settings</translation>
    </message>
    <message>
        <source>Einzelmessung</source>
        <translation>Single measurement</translation>
    </message>
    <message>
        <source>Messreihe</source>
        <translation>Series</translation>
    </message>
    <message>
        <source>Dauermessung/Feedback</source>
        <translation>Continuous/feedback</translation>
    </message>
    <message>
        <source>Grafikzoom:</source>
        <translation>Graph zoom:</translation>
    </message>
    <message>
        <source>niedrig</source>
        <translation>low</translation>
    </message>
    <message>
        <source>mittel</source>
        <translation>medium</translation>
    </message>
    <message>
        <source>hoch</source>
        <translation>high</translation>
    </message>
    <message>
        <source>Messdauer:</source>
        <translation>Duration:</translation>
    </message>
    <message>
        <source>Anzahl Messdurchgänge:</source>
        <translation>Number of trials:</translation>
    </message>
    <message>
        <source>Pausenzeit:</source>
        <translation>Pause:</translation>
    </message>
    <message>
        <source>Messung Stavolin</source>
        <translation>Stavolin measurement</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Autostart</source>
        <translation>Autostart</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Verwerfen</source>
        <translation>Discard</translation>
    </message>
    <message>
        <source>Zeit (sec):</source>
        <translation>Time (sec):</translation>
    </message>
    <message>
        <source>Schwingfrequenz:</source>
        <translation>Sway frequency:</translation>
    </message>
    <message>
        <source>Koordinationsfaktor:</source>
        <translation>Coordination factor:</translation>
    </message>
    <message>
        <source>Stabilität:</source>
        <translation>Stability:</translation>
    </message>
    <message>
        <source>Patient:</source>
        <translation>Patient:</translation>
    </message>
    <message>
        <source>Schmerzen nach NRS:</source>
        <translation>Pain (NRS):</translation>
    </message>
    <message>
        <source>Zielgrafik</source>
        <translation>Target graph</translation>
    </message>
    <message>
        <source>Zeitgrafik</source>
        <translation>Time graph</translation>
    </message>
    <message>
        <source>0 Hz</source>
        <translation>0 Hz</translation>
    </message>
    <message>
        <source>Es wird gerade eine Messung durchgeführt.</source>
        <translation>A measurement is in progress.</translation>
    </message>
    <message>
        <source>Messung speichern?</source>
        <translation>Save measurement?</translation>
    </message>
    <message>
        <source>Messdauer je Durchgang</source>
        <translation>Duration per trial</translation>
    </message>
    <message>
        <source>Messdauer</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>Stabilität</source>
        <translation>Stability</translation>
    </message>
    <message>
        <source>gesamt</source>
        <translation>overall</translation>
    </message>
    <message>
        <source>Messdurchgang</source>
        <translation>Trial</translation>
    </message>
    <message>
        <source>Teilmessung %1</source>
        <translation>Trial %1</translation>
    </message>
    <message>
        <source>Messung</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>Vom Sensor sind keine Messdaten angekommen. Die Messung wurde nicht übernommen; bitte prüfen Sie den Sensor und die Basisstation.</source>
        <translation>No measurement data arrived from the sensor. The measurement was not kept; please check the sensor and the base station.</translation>
    </message>
    <message>
        <source>Vom Sensor sind keine Messdaten mehr angekommen. Die Messreihe wurde beendet; die bisherigen Messdurchgänge können gespeichert werden. Bitte prüfen Sie den Sensor und die Basisstation.</source>
        <translation>No more measurement data arrived from the sensor. The series was ended; the trials taken so far can be saved. Please check the sensor and the base station.</translation>
    </message>
    <message>
        <source>Die Messung konnte nicht gespeichert werden: keine Datenbank.</source>
        <translation>The measurement could not be saved: no database.</translation>
    </message>
    <message>
        <source>Die Messung konnte nicht gespeichert werden: %1</source>
        <translation>The measurement could not be saved: %1</translation>
    </message>
</context>
<context>
    <name>TForm6</name>
    <message>
        <source>Messung laden</source>
        <translation>Load measurement</translation>
    </message>
    <message>
        <source>Suche nach Datum:</source>
        <translation>Search by date:</translation>
    </message>
    <message>
        <source>Datum</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Messung</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>Patientendaten ansehen / bearbeiten</source>
        <translation>View / edit patient data</translation>
    </message>
    <message>
        <source>Patientendaten drucken</source>
        <translation>Print patient data</translation>
    </message>
    <message>
        <source>Messung Laden</source>
        <translation>Load measurement</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TForm9</name>
    <message>
        <source>Stavolin XtYt</source>
        <translation>Stavolin XtYt</translation>
    </message>
    <message>
        <source>Zoomfaktor:</source>
        <translation>Zoom factor:</translation>
    </message>
    <message>
        <source>Frequenz:</source>
        <translation>Frequency:</translation>
    </message>
    <message>
        <source>Amplitude:</source>
        <translation>Amplitude:</translation>
    </message>
    <message>
        <source>Koordinationsfaktor:</source>
        <translation>Coordination factor:</translation>
    </message>
    <message>
        <source>Patient:</source>
        <translation>Patient:</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Messdauer (sec):</source>
        <translation>Measuring time (sec):</translation>
    </message>
    <message>
        <source>Dauermessung</source>
        <translation>Continuous measurement</translation>
    </message>
    <message>
        <source>Messung</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Autostart</source>
        <translation>Autostart</translation>
    </message>
    <message>
        <source>Zeit (sec):</source>
        <translation>Time (sec):</translation>
    </message>
    <message>
        <source>Punkte:</source>
        <translation>Score:</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Vergleich</source>
        <translation>Comparison</translation>
    </message>
    <message>
        <source>Messung laden</source>
        <translation>Load measurement</translation>
    </message>
    <message>
        <source>geladene Messung einblenden</source>
        <translation>Show loaded measurement</translation>
    </message>
    <message>
        <source>Es wird gerade eine Messung durchgeführt.</source>
        <translation>A measurement is in progress.</translation>
    </message>
    <message>
        <source>Messung speichern?</source>
        <translation>Save measurement?</translation>
    </message>
</context>
<context>
    <name>TFormStavo</name>
    <message>
        <source>Stavolin 4-fach</source>
        <translation>Stavolin four-plot</translation>
    </message>
    <message>
        <source>Stavolin 2-fach</source>
        <translation>Stavolin two-plot</translation>
    </message>
    <message>
        <source>Sensor %1</source>
        <translation>Sensor %1</translation>
    </message>
    <message>
        <source>Oberkörper</source>
        <translation>Upper body</translation>
    </message>
    <message>
        <source>Patient:</source>
        <translation>Patient:</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Messdauer (sec):</source>
        <translation>Measuring time (sec):</translation>
    </message>
    <message>
        <source>Dauermessung</source>
        <translation>Continuous measurement</translation>
    </message>
    <message>
        <source>Messung</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Autostart</source>
        <translation>Autostart</translation>
    </message>
    <message>
        <source>Zeit (sec):</source>
        <translation>Time (sec):</translation>
    </message>
    <message>
        <source>Punkte:</source>
        <translation>Score:</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Vergleich</source>
        <translation>Comparison</translation>
    </message>
    <message>
        <source>Messung laden</source>
        <translation>Load measurement</translation>
    </message>
    <message>
        <source>geladene Messung einblenden</source>
        <translation>Show loaded measurement</translation>
    </message>
    <message>
        <source>Es wird gerade eine Messung durchgeführt.</source>
        <translation>A measurement is in progress.</translation>
    </message>
    <message>
        <source>Messung speichern?</source>
        <translation>Save measurement?</translation>
    </message>
</context>
<context>
    <name>TPat_Gruppen</name>
    <message>
        <source>Patientengruppen verwalten</source>
        <translation>Manage patient groups</translation>
    </message>
    <message>
        <source>Patientengruppen</source>
        <translation>Patient groups</translation>
    </message>
    <message>
        <source>Gruppenname</source>
        <translation>Group name</translation>
    </message>
    <message>
        <source>Hinzufügen</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Gruppennamen vergeben</source>
        <translation>Assign group name</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Entragen misslungen. Bitte verwenden Sie eindeutige Gruppennamen!</source>
        <translation>Entry failed. Please use unique group names!</translation>
    </message>
    <message>
        <source>Der Gruppenname darf höchstens %1 Zeichen lang sein.</source>
        <translation>The group name may be at most %1 characters long.</translation>
    </message>
    <message>
        <source>Es können höchstens %1 Patientengruppen angelegt werden.</source>
        <translation>At most %1 patient groups can be created.</translation>
    </message>
    <message>
        <source>Der Gruppe „%1“ gehört 1 Patient an. Die Gruppe wirklich löschen? Der Patient bleibt erhalten und gehört danach dieser Gruppe nicht mehr an.</source>
        <translation>1 patient belongs to the group "%1". Really delete the group? The patient is kept and no longer belongs to this group.</translation>
    </message>
    <message>
        <source>Der Gruppe „%1“ gehören %2 Patienten an. Die Gruppe wirklich löschen? Die Patienten bleiben erhalten und gehören danach dieser Gruppe nicht mehr an.</source>
        <translation>%2 patients belong to the group "%1". Really delete the group? The patients are kept and no longer belong to this group.</translation>
    </message>
</context>
<context>
    <name>TSSMForm</name>
    <message>
        <source>DSVG-Messung</source>
        <translation>DSVG measurement</translation>
    </message>
    <message>
        <source>Teilmessungen:</source>
        <translation>Trials:</translation>
    </message>
    <message>
        <source>Geräteauswahl</source>
        <translation>Device selection</translation>
    </message>
    <message>
        <source>Einstellung Stavolin</source>
        <translation>Stavolin setting</translation>
    </message>
    <message>
        <source>Beide Riegel offen</source>
        <translation>Both latches open</translation>
    </message>
    <message>
        <source>Ein Riegel geschlossen</source>
        <translation>One latch closed</translation>
    </message>
    <message>
        <source>Beide Riegel geschlossen</source>
        <translation>Both latches closed</translation>
    </message>
    <message>
        <source>Messung</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Zeit (sec):</source>
        <translation>Time (sec):</translation>
    </message>
    <message>
        <source>Links</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>Rechts</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>links</source>
        <translation>left</translation>
    </message>
    <message>
        <source>rechts</source>
        <translation>right</translation>
    </message>
    <message>
        <source>Rechts und links tauschen</source>
        <translation>Swap right and left</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Auswertung</source>
        <translation>Evaluation</translation>
    </message>
    <message>
        <source>Patient:</source>
        <translation>Patient:</translation>
    </message>
    <message>
        <source>Schmerzen nach NRS:</source>
        <translation>Pain (NRS):</translation>
    </message>
    <message>
        <source>Zielgrafik</source>
        <translation>Target view</translation>
    </message>
    <message>
        <source>Zeitgrafik</source>
        <translation>Time view</translation>
    </message>
    <message>
        <source>Messung %1</source>
        <translation>Trial %1</translation>
    </message>
    <message>
        <source>Teilmessung %1</source>
        <translation>Trial %1</translation>
    </message>
    <message>
        <source>Einbeinstand rechts</source>
        <translation>One-leg stance right</translation>
    </message>
    <message>
        <source>Einbeinstand links</source>
        <translation>One-leg stance left</translation>
    </message>
    <message>
        <source>Nächste Messung: rechts</source>
        <translation>Next trial: right</translation>
    </message>
    <message>
        <source>Nächste Messung: links</source>
        <translation>Next trial: left</translation>
    </message>
    <message>
        <source>R</source>
        <translation>R</translation>
    </message>
    <message>
        <source>L</source>
        <translation>L</translation>
    </message>
    <message>
        <source>Es wird gerade eine Messung durchgeführt.</source>
        <translation>A measurement is in progress.</translation>
    </message>
    <message>
        <source>Messung speichern?</source>
        <translation>Save measurement?</translation>
    </message>
    <message>
        <source>Die Messung konnte nicht gespeichert werden: keine Datenbank.</source>
        <translation>The measurement could not be saved: no database.</translation>
    </message>
    <message>
        <source>Die Messung konnte nicht gespeichert werden: %1</source>
        <translation>The measurement could not be saved: %1</translation>
    </message>
</context>
<context>
    <name>TSensorSettings</name>
    <message>
        <source>Sensoreigenschaften</source>
        <translation>Sensor properties</translation>
    </message>
    <message>
        <source>Sensor 1</source>
        <translation>Sensor 1</translation>
    </message>
    <message>
        <source>für Messung ausgewählt</source>
        <translation>selected for measurement</translation>
    </message>
    <message>
        <source>Seriennummer:</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>X-Darstellung:</source>
        <translation>X display:</translation>
    </message>
    <message>
        <source>X-Achse</source>
        <translation>X axis</translation>
    </message>
    <message>
        <source>Y-Achse</source>
        <translation>Y axis</translation>
    </message>
    <message>
        <source>Z-Achse</source>
        <translation>Z axis</translation>
    </message>
    <message>
        <source>Invertiert</source>
        <translation>Inverted</translation>
    </message>
    <message>
        <source>Y-Darstellung:</source>
        <translation>Y display:</translation>
    </message>
    <message>
        <source>Ort:</source>
        <translation>Location:</translation>
    </message>
    <message>
        <source>Ausschalten</source>
        <translation>Switch off</translation>
    </message>
    <message>
        <source>Sensor 2</source>
        <translation>Sensor 2</translation>
    </message>
    <message>
        <source>Sensor 3</source>
        <translation>Sensor 3</translation>
    </message>
    <message>
        <source>Sensor 4</source>
        <translation>Sensor 4</translation>
    </message>
    <message>
        <source>Einstellungen speichern</source>
        <translation>Save settings</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>kein Sensor angeschlossen</source>
        <translation>no sensor connected</translation>
    </message>
</context>
<context>
    <name>TStartForm</name>
    <message>
        <source>Informationen über Tremora 6</source>
        <translation>Information about Tremora 6</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>Updateinformationen können nicht geladen werden. Bitte überprüfen Sie die Internetverbindung.</source>
        <translation>The update information cannot be loaded. Please check the internet connection.</translation>
    </message>
    <message>
        <source>Die Anwendung ist bereits auf dem neuesten Stand.</source>
        <translation>The application is already up to date.</translation>
    </message>
    <message>
        <source>Der Update-Server antwortet nicht (Zeitüberschreitung nach %1 s). Bitte versuchen Sie es später noch einmal.</source>
        <translation>The update server does not answer (timed out after %1 s). Please try again later.</translation>
    </message>
</context>
<context>
    <name>t6::TForm1</name>
    <message>
        <source>&amp;DSVG-Auswertung</source>
        <translation>&amp;DSVG evaluation</translation>
    </message>
    <message>
        <source>&amp;Gelöschte Datensätze entgültig entfernen</source>
        <translation>&amp;Remove deleted records for good</translation>
    </message>
</context>
<context>
    <name>RecordedLength</name>
    <message>
        <source>Durchgang %1: %2</source>
        <translation>trial %1: %2</translation>
    </message>
    <message>
        <source>aufgezeichnet</source>
        <translation>recorded</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>Es wurde nichts gedruckt. Sorgen Sie dafür, dass Ihr Benutzerkonto im Ordner %1 schreiben darf und auf seinem Datenträger Platz ist, und drucken Sie dann erneut.</source>
        <translation>Nothing was printed. Make sure that your user account may write into the folder %1 and that its disk has room, and print again.</translation>
    </message>
    <message>
        <source>Die Ausdrucke entstehen in diesem Ordner; es wurde deshalb nichts gedruckt.</source>
        <translation>Printouts are made in this folder; nothing was printed.</translation>
    </message>
    <message>
        <source>%1 von %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>VELTRIX Sitztachometer</source>
        <translation>VELTRIX seat tachometer</translation>
    </message>
    <message>
        <source>VELTRIX Koordinations-Check</source>
        <translation>VELTRIX coordination check</translation>
    </message>
    <message>
        <source>Disziplin:</source>
        <translation>Exercise:</translation>
    </message>
    <message>
        <source>Ihre Punktzahl:</source>
        <translation>Your points:</translation>
    </message>
    <message>
        <source>Twist:</source>
        <translation>Twist:</translation>
    </message>
    <message>
        <source>Hula Hoop:</source>
        <translation>Hula hoop:</translation>
    </message>
    <message>
        <source>Konzentration:</source>
        <translation>Concentration:</translation>
    </message>
    <message>
        <source>Balance im Stehen:</source>
        <translation>Standing balance:</translation>
    </message>
    <message>
        <source>Gesamt:</source>
        <translation>Total:</translation>
    </message>
    <message>
        <source>Ihr Ergebnis:</source>
        <translation>Your result:</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Zurückgelegter Weg</source>
        <translation>Distance travelled</translation>
    </message>
    <message>
        <source>- pro Std.:</source>
        <translation>- per hour:</translation>
    </message>
    <message>
        <source>- pro 8 Std.:</source>
        <translation>- per 8 hours:</translation>
    </message>
    <message>
        <source>- pro Jahr:</source>
        <translation>- per year:</translation>
    </message>
    <message>
        <source>Steuerimpulse pro Std.:</source>
        <translation>Control pulses per hour:</translation>
    </message>
    <message>
        <source>Durchschnittl. Impulsweg:</source>
        <translation>Mean pulse path:</translation>
    </message>
    <message>
        <source>Konzentrationsfaktor (max. 1000):</source>
        <translation>Concentration factor (max. 1000):</translation>
    </message>
    <message>
        <source>links</source>
        <translation>left</translation>
    </message>
    <message>
        <source>und</source>
        <translation>and</translation>
    </message>
    <message>
        <source>rechts</source>
        <translation>right</translation>
    </message>
    <message>
        <source>Sehhilfe</source>
        <translation>Visual aid</translation>
    </message>
    <message>
        <source>Schuheinlage</source>
        <translation>Shoe insert</translation>
    </message>
    <message>
        <source>Hörhilfe</source>
        <translation>Hearing aid</translation>
    </message>
    <message>
        <source>Aufbißbehelf</source>
        <translation>Bite splint</translation>
    </message>
    <message>
        <source>Messprotokoll</source>
        <translation>Measurement record</translation>
    </message>
    <message>
        <source>Patient-Nr.:</source>
        <translation>Patient no.:</translation>
    </message>
    <message>
        <source>Vorname, Name:</source>
        <translation>First name, name:</translation>
    </message>
    <message>
        <source>Straße, Nr.:</source>
        <translation>Street, no.:</translation>
    </message>
    <message>
        <source>PLZ, Ort:</source>
        <translation>Postcode, town:</translation>
    </message>
    <message>
        <source>Geschlecht:</source>
        <translation>Sex:</translation>
    </message>
    <message>
        <source>Geburtsdatum:</source>
        <translation>Date of birth:</translation>
    </message>
    <message>
        <source>Größe:</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>Gewicht:</source>
        <translation>Weight:</translation>
    </message>
    <message>
        <source>BMI:</source>
        <translation>BMI:</translation>
    </message>
    <message>
        <source>Gruppe/n:</source>
        <translation>Group(s):</translation>
    </message>
    <message>
        <source>Krankenversicherung:</source>
        <translation>Health insurance:</translation>
    </message>
    <message>
        <source>Versicherungs-Nr.:</source>
        <translation>Insurance no.:</translation>
    </message>
    <message>
        <source>Sozialversicherungsnummer:</source>
        <translation>Social security number:</translation>
    </message>
    <message>
        <source>privat</source>
        <translation>private</translation>
    </message>
    <message>
        <source>gesetzlich</source>
        <translation>statutory</translation>
    </message>
    <message>
        <source>Sensorische Hilfen:</source>
        <translation>Sensory aids:</translation>
    </message>
    <message>
        <source>Händigkeit:</source>
        <translation>Handedness:</translation>
    </message>
    <message>
        <source>Diagnosen:</source>
        <translation>Diagnoses:</translation>
    </message>
    <message>
        <source>Medikation:</source>
        <translation>Medication:</translation>
    </message>
    <message>
        <source>Anmerkungen / Dokumentation:</source>
        <translation>Notes / documentation:</translation>
    </message>
    <message>
        <source>Messergebnis:</source>
        <translation>Measurement result:</translation>
    </message>
    <message>
        <source>Das Logo %1 kann nicht gelesen werden.</source>
        <translation>The logo %1 cannot be read.</translation>
    </message>
    <message>
        <source>mehr Informationen unter </source>
        <translation>more information at </translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Messdauer</source>
        <translation>Measuring time</translation>
    </message>
    <message>
        <source>Amplitude</source>
        <translation>Amplitude</translation>
    </message>
    <message>
        <source>Frequenz</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>Koordinationsfaktor</source>
        <translation>Coordination factor</translation>
    </message>
    <message>
        <source>Punkte</source>
        <translation>Points</translation>
    </message>
    <message>
        <source>Sitzsystem seitlich</source>
        <translation>Seat system lateral</translation>
    </message>
    <message>
        <source>Sitzsystem Kreise</source>
        <translation>Seat system circles</translation>
    </message>
    <message>
        <source>Sitzsystem XY</source>
        <translation>Seat system XY</translation>
    </message>
    <message>
        <source>Stavolin XY</source>
        <translation>Stavolin XY</translation>
    </message>
    <message>
        <source>Gesamt</source>
        <translation>Total</translation>
    </message>
</context>
<context>
    <name>TDruckKopfzeile</name>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Kundentext</source>
        <translation>Header text</translation>
    </message>
    <message>
        <source>Zeile 1:</source>
        <translation>Line 1:</translation>
    </message>
    <message>
        <source>Zeile 2:</source>
        <translation>Line 2:</translation>
    </message>
    <message>
        <source>Zeile 3:</source>
        <translation>Line 3:</translation>
    </message>
    <message>
        <source>Zeile 4:</source>
        <translation>Line 4:</translation>
    </message>
    <message>
        <source>Kundenlogo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>Bild auswählen ...</source>
        <translation>Choose picture ...</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Test</translation>
    </message>
</context>
<context>
    <name>t6::TDruckKopfzeile</name>
    <message>
        <source>Bitmaps (*.bmp)</source>
        <translation>Bitmaps (*.bmp)</translation>
    </message>
    <message>
        <source>Logo auswählen</source>
        <translation>Choose logo</translation>
    </message>
</context>
<context>
    <name>t6::TExportForm</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Patient Nr.</source>
        <translation>Patient no.</translation>
    </message>
    <message>
        <source>Messung</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>Datum</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Messungen von %1</source>
        <translation>Measurements of %1</translation>
    </message>
    <message>
        <source>Datum: %1 %2</source>
        <translation>Date: %1 %2</translation>
    </message>
    <message>
        <source>Exportieren nach...</source>
        <translation>Export to...</translation>
    </message>
    <message>
        <source>Messungen</source>
        <translation>Measurements</translation>
    </message>
</context>
<context>
    <name>TAuswert_Form</name>
    <message>
        <source>Auswertung</source>
        <translation>Evaluation</translation>
    </message>
    <message>
        <source>Zielgrafik</source>
        <translation>Target chart</translation>
    </message>
    <message>
        <source>Zeitgrafik</source>
        <translation>Time chart</translation>
    </message>
    <message>
        <source>Messung laden ...</source>
        <translation>Load measurement ...</translation>
    </message>
    <message>
        <source>andere Messung laden ...</source>
        <translation>Load another measurement ...</translation>
    </message>
    <message>
        <source>Riegeleinstellung:</source>
        <translation>Latch setting:</translation>
    </message>
    <message>
        <source>Messverfahren:</source>
        <translation>Procedure:</translation>
    </message>
    <message>
        <source>Messdauer:</source>
        <translation>Measuring time:</translation>
    </message>
    <message>
        <source>Pause:</source>
        <translation>Pause:</translation>
    </message>
    <message>
        <source>Grafikzoom:</source>
        <translation>Chart zoom:</translation>
    </message>
    <message>
        <source>Stabilität (ausgewählte
Messdurchgänge):</source>
        <translation>Stability (selected
trials):</translation>
    </message>
    <message>
        <source>Stabilität rechts:</source>
        <translation>Stability right:</translation>
    </message>
    <message>
        <source>Stabilität links:</source>
        <translation>Stability left:</translation>
    </message>
    <message>
        <source>Stabilität:</source>
        <translation>Stability:</translation>
    </message>
    <message>
        <source>Entwicklungsgrafik</source>
        <translation>Progress chart</translation>
    </message>
    <message>
        <source>Teilmessungen:</source>
        <translation>Trials:</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Diese Messart kann nicht ausgewertet werden.</source>
        <translation>This kind of measurement cannot be evaluated.</translation>
    </message>
    <message>
        <source>Teilmessung %1</source>
        <translation>Trial %1</translation>
    </message>
    <message>
        <source>Stabilität</source>
        <translation>Stability</translation>
    </message>
    <message>
        <source>Mehrere Messdurchgänge ausgewählt</source>
        <translation>Several trials selected</translation>
    </message>
    <message>
        <source>ungültig</source>
        <translation>invalid</translation>
    </message>
    <message>
        <source>Schmerzen nach NRS:</source>
        <translation>Pain on the NRS:</translation>
    </message>
    <message>
        <source>k.A.</source>
        <translation>n/a</translation>
    </message>
    <message>
        <source>Gerät</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Einzelmessung</source>
        <translation>Single measurement</translation>
    </message>
    <message>
        <source>gesamt</source>
        <translation>overall</translation>
    </message>
    <message>
        <source>StavoKybernetikTest</source>
        <translation>Stavo cybernetics test</translation>
    </message>
    <message>
        <source>Messdurchgänge</source>
        <translation>trials</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>errors</translation>
    </message>
    <message>
        <source>Messungen</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>von </source>
        <translation>of </translation>
    </message>
    <message>
        <source>im zeitlichen Verlauf</source>
        <translation>over time</translation>
    </message>
    <message>
        <source>Übung</source>
        <translation>Practice</translation>
    </message>
    <message>
        <source>Die gespeicherte Messung ist beschädigt und kann nicht ausgewertet werden.</source>
        <translation>The stored measurement is damaged and cannot be evaluated.</translation>
    </message>
    <message>
        <source>Mittelwert</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>2D-Messung</source>
        <translation>2D measurement</translation>
    </message>
    <message>
        <source>DSVG</source>
        <translation>DSVG</translation>
    </message>
    <message>
        <source>Uhr</source>
        <translation>h</translation>
    </message>
    <message>
        <source>Messdurchgang</source>
        <translation>Trial</translation>
    </message>
    <message>
        <source>X-Achse</source>
        <translation>X axis</translation>
    </message>
    <message>
        <source>Y-Achse</source>
        <translation>Y axis</translation>
    </message>
    <message>
        <source>X-Achse (m-l)</source>
        <translation>X axis (m-l)</translation>
    </message>
    <message>
        <source>Y-Achse (a-p)</source>
        <translation>Y axis (a-p)</translation>
    </message>
    <message>
        <source>Mittelwert gesamt</source>
        <translation>Overall mean</translation>
    </message>
    <message>
        <source>Ihre Auswertung</source>
        <translation>Your evaluation</translation>
    </message>
    <message>
        <source>Einstellung</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>Messdauer</source>
        <translation>Measuring time</translation>
    </message>
    <message>
        <source>Pausenzeit</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Einbeinstand links</source>
        <translation>One-leg stance left</translation>
    </message>
    <message>
        <source>Einbeinstand rechts</source>
        <translation>One-leg stance right</translation>
    </message>
</context>
<context>
    <name>TBack_Rest</name>
    <message>
        <source>Der geladene Patient wurde geschlossen; laden Sie ihn über „Patient laden“ wieder.</source>
        <translation>The loaded patient was closed; load them again with "Load patient".</translation>
    </message>
    <message>
        <source>Die Datensicherung wurde in „%1“ gespeichert.</source>
        <translation>The backup was saved in &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Die Datensicherung wurde in „%1“ gespeichert; der geladene Patient wurde geschlossen.</source>
        <translation>The backup was saved in &quot;%1&quot;; the loaded patient was closed.</translation>
    </message>
    <message>
        <source>Die Datenbank wurde durch die Datensicherung „%1“ ersetzt; der geladene Patient wurde geschlossen.</source>
        <translation>The database was replaced by the backup &quot;%1&quot;; the loaded patient was closed.</translation>
    </message>
    <message>
        <source>Die Datenbank wurde durch die Datensicherung „%1“ ersetzt.</source>
        <translation>The database was replaced by the backup &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Die Datenbank, wie sie vor der Wiederherstellung war (mit allem, was andere Arbeitsplätze bis dahin gespeichert haben), liegt auf dem Server als Sicherung %1.</source>
        <translation>The database as it was before the restore (with everything other workstations had saved until then) lies on the server as the backup %1.</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Bitte warten, der Vorgang wird abgebrochen.</source>
        <translation>Please wait, the run is being cancelled.</translation>
    </message>
    <message>
        <source>Die Datensicherung wurde abgebrochen.</source>
        <translation>The backup was cancelled.</translation>
    </message>
    <message>
        <source>Die Wiederherstellung wurde abgebrochen.</source>
        <translation>The restore was cancelled.</translation>
    </message>
    <message>
        <source>Datensicherung</source>
        <translation>Backup</translation>
    </message>
    <message>
        <source>Bei der Datensicherung werden alle Patienten- und Messdaten gesichert.</source>
        <translation>The backup saves all patient and measurement data.</translation>
    </message>
    <message>
        <source>Geben Sie den Speicherort für die Datensicherung an:</source>
        <translation>Enter the location of the backup:</translation>
    </message>
    <message>
        <source>…</source>
        <translation>…</translation>
    </message>
    <message>
        <source>Daten sichern</source>
        <translation>Back up data</translation>
    </message>
    <message>
        <source>Die Datenwiederherstellung ersetzt die aktuellen Patienten- und Messdaten mit denen aus der Sicherung.</source>
        <translation>The restore replaces the current patient and measurement data with the data of the backup.</translation>
    </message>
    <message>
        <source>Vorhandene Patienten und die dazugehörigen Messdaten gehen verloren.</source>
        <translation>Existing patients and their measurement data are lost.</translation>
    </message>
    <message>
        <source>Geben Sie den Speicherort der Datensicherung an, die Sie wiederherstellen möchten:</source>
        <translation>Enter the location of the backup that you want to restore:</translation>
    </message>
    <message>
        <source>Daten wiederherstellen</source>
        <translation>Restore data</translation>
    </message>
    <message>
        <source>Sicherungsdatei (*.bkp);;Alle Dateien (*)</source>
        <translation>Backup file (*.bkp);;All files (*)</translation>
    </message>
    <message>
        <source>Sicherungsdateien (*.bkp);;Alle Dateien (*)</source>
        <translation>Backup files (*.bkp);;All files (*)</translation>
    </message>
    <message>
        <source>Bitte warten, Sicherungsdatei wird erstellt.</source>
        <translation>Please wait, the backup file is being written.</translation>
    </message>
    <message>
        <source>Patienten- und Messdaten werden von den gesicherten Daten ersetzt. Möchten Sie fortfahren?</source>
        <translation>Patient and measurement data will be replaced by the backed-up data. Do you want to continue?</translation>
    </message>
    <message>
        <source>Bitte warten, Datenbank wird wiederhergestellt.</source>
        <translation>Please wait, the database is being restored.</translation>
    </message>
</context>
<context>
    <name>TExportieren_Form</name>
    <message>
        <source>Die Patienten- und Messdaten wurden in „%1“ exportiert.</source>
        <translation>The patient and measurement data were exported to &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Daten exportieren</source>
        <translation>Export data</translation>
    </message>
    <message>
        <source>Suche nach Name:</source>
        <translation>Search by name:</translation>
    </message>
    <message>
        <source>Suche nach Nr.:</source>
        <translation>Search by no.:</translation>
    </message>
    <message>
        <source>Nur Patienten aus Gruppe anzeigen:</source>
        <translation>Only show patients of group:</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Patient Nr.</source>
        <translation>Patient no.</translation>
    </message>
    <message>
        <source>Letzter Zugriff</source>
        <translation>Last access</translation>
    </message>
    <message>
        <source>Beim Exportieren werden die Patientendaten und
alle Messdaten der ausgewählten Patienten exportiert</source>
        <translation>Exporting writes the patient data and
all measurement data of the chosen patients</translation>
    </message>
    <message>
        <source>Speicherort:</source>
        <translation>Location:</translation>
    </message>
    <message>
        <source>…</source>
        <translation>…</translation>
    </message>
    <message>
        <source>Exportieren</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Sicherungsdatei (*.exp);;Alle Dateien (*)</source>
        <translation>Exchange file (*.exp);;All files (*)</translation>
    </message>
    <message>
        <source>Geben Sie den Speicherort an:</source>
        <translation>Enter the location:</translation>
    </message>
    <message>
        <source>Bitte warten, Daten werden exportiert.</source>
        <translation>Please wait, the data is being exported.</translation>
    </message>
</context>
<context>
    <name>TImportieren_Form</name>
    <message>
        <source>Übernommen: %1 von %2 ausgewählten Patienten mit einer Messung.</source>
        <translation>Imported: %1 of %2 selected patients with one measurement.</translation>
    </message>
    <message>
        <source>Übernommen: %1 von %2 ausgewählten Patienten mit %3 Messungen.</source>
        <translation>Imported: %1 of %2 selected patients with %3 measurements.</translation>
    </message>
    <message>
        <source>Eine Messung der Exportdatei gehört zu keinem Patienten der Datei; sie wurde nicht übernommen.</source>
        <translation>One measurement of the export file belongs to no patient of the file; it was not imported.</translation>
    </message>
    <message>
        <source>%1 Messungen der Exportdatei gehören zu keinem Patienten der Datei; sie wurden nicht übernommen.</source>
        <translation>%1 measurements of the export file belong to no patient of the file; they were not imported.</translation>
    </message>
    <message>
        <source>Daten importieren</source>
        <translation>Import data</translation>
    </message>
    <message>
        <source>Beim Importieren werden die Patientendaten und
alle Messdaten der ausgewählten Patienten importiert</source>
        <translation>Importing adds the patient data and
all measurement data of the chosen patients</translation>
    </message>
    <message>
        <source>Speicherort:</source>
        <translation>Location:</translation>
    </message>
    <message>
        <source>…</source>
        <translation>…</translation>
    </message>
    <message>
        <source>Importieren</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Suche nach Name:</source>
        <translation>Search by name:</translation>
    </message>
    <message>
        <source>Suche nach Nr.:</source>
        <translation>Search by no.:</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Patient Nr.</source>
        <translation>Patient no.</translation>
    </message>
    <message>
        <source>Sicherungsdateien (*.exp);;Alle Dateien (*)</source>
        <translation>Exchange files (*.exp);;All files (*)</translation>
    </message>
    <message>
        <source>Geben Sie den Speicherort an:</source>
        <translation>Enter the location:</translation>
    </message>
    <message>
        <source>Bitte warten, Daten werden eingelesen.</source>
        <translation>Please wait, the data is being read.</translation>
    </message>
    <message>
        <source>Bitte warten, Daten werden importiert.</source>
        <translation>Please wait, the data is being imported.</translation>
    </message>
</context>
<context>
    <name>SeatWindow</name>
    <message>
        <source>Sitztachometer</source>
        <translation>Seat tachometer</translation>
    </message>
    <message>
        <source>Auswertung von:</source>
        <translation>Evaluation of:</translation>
    </message>
    <message>
        <source>Konzentration</source>
        <translation>Concentration</translation>
    </message>
    <message>
        <source>Bewegungsgewinn</source>
        <translation>Movement gain</translation>
    </message>
    <message>
        <source>Zurückgelegter Weg</source>
        <translation>Distance travelled</translation>
    </message>
    <message>
        <source>- pro Std. [m]:</source>
        <translation>- per hour [m]:</translation>
    </message>
    <message>
        <source>- pro 8 Std. [m]:</source>
        <translation>- per 8 hours [m]:</translation>
    </message>
    <message>
        <source>- pro Jahr [km]:</source>
        <translation>- per year [km]:</translation>
    </message>
    <message>
        <source>Steuerimpulse pro Std.:</source>
        <translation>Control pulses per hour:</translation>
    </message>
    <message>
        <source>Ø Impulsweg [mm]:</source>
        <translation>Mean pulse path [mm]:</translation>
    </message>
    <message>
        <source>Konzentrationsfaktor:</source>
        <translation>Concentration factor:</translation>
    </message>
    <message>
        <source>[max. 1000]</source>
        <translation>[max. 1000]</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Sitzsystem XY</source>
        <translation>Seat system XY</translation>
    </message>
    <message>
        <source>Sitzsystem seitlich</source>
        <translation>Seat system lateral</translation>
    </message>
    <message>
        <source>Sitzsystem Kreise</source>
        <translation>Seat system circles</translation>
    </message>
    <message>
        <source>Dovrana/Velomir XY</source>
        <translation>Dovrana/Velomir XY</translation>
    </message>
    <message>
        <source>Sitzsystem XtYt</source>
        <translation>Seat system XtYt</translation>
    </message>
    <message>
        <source>Dovrana/Velomir XtYt</source>
        <translation>Dovrana/Velomir XtYt</translation>
    </message>
    <message>
        <source>Dovrana/Velomir 2-fach</source>
        <translation>Dovrana/Velomir two-sensor</translation>
    </message>
    <message>
        <source>Hand</source>
        <translation>Hand</translation>
    </message>
    <message>
        <source>Die Messung hat eine unbekannte Abtastrate.</source>
        <translation>The measurement has an unknown sample rate.</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Es wird gerade eine Messung durchgeführt.</source>
        <translation>A measurement is in progress.</translation>
    </message>
    <message>
        <source>Messung speichern?</source>
        <translation>Save measurement?</translation>
    </message>
    <message>
        <source>Die Messung konnte nicht gespeichert werden: keine Datenbank.</source>
        <translation>The measurement could not be saved: no database.</translation>
    </message>
    <message>
        <source>Die Messung konnte nicht gespeichert werden: %1</source>
        <translation>The measurement could not be saved: %1</translation>
    </message>
    <message>
        <source>Die Vergleichsmessung kann nicht geladen werden: %1</source>
        <translation>The comparison measurement cannot be loaded: %1</translation>
    </message>
    <message>
        <source>Die Messung enthält keinen Messdurchgang.</source>
        <translation>The measurement holds no trial.</translation>
    </message>
    <message>
        <source>Versorgungsspannung kritisch, System wurde ausgeschaltet.</source>
        <translation>Supply voltage critical, system has been switched off.</translation>
    </message>
    <message>
        <source>Die Messung enthält keine Daten.</source>
        <translation>The measurement holds no data.</translation>
    </message>
</context>
<context>
    <name>SeatWindowForm</name>
    <message>
        <source>Sitzsystem XY</source>
        <translation>Seat system XY</translation>
    </message>
    <message>
        <source>Patient:</source>
        <translation>Patient:</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Messdauer (sec):</source>
        <translation>Measuring time (sec):</translation>
    </message>
    <message>
        <source>Dauermessung</source>
        <translation>Continuous measurement</translation>
    </message>
    <message>
        <source>Zoomfaktor:</source>
        <translation>Zoom factor:</translation>
    </message>
    <message>
        <source>Messung</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Autostart</source>
        <translation>Autostart</translation>
    </message>
    <message>
        <source>Zeit (sec):</source>
        <translation>Time (sec):</translation>
    </message>
    <message>
        <source>Frequenz:</source>
        <translation>Frequency:</translation>
    </message>
    <message>
        <source>Amplitude:</source>
        <translation>Amplitude:</translation>
    </message>
    <message>
        <source>Koordinationsfaktor:</source>
        <translation>Coordination factor:</translation>
    </message>
    <message>
        <source>Punkte:</source>
        <translation>Points:</translation>
    </message>
    <message>
        <source>sehr gut</source>
        <translation>very good</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Vergleich</source>
        <translation>Comparison</translation>
    </message>
    <message>
        <source>Messung laden</source>
        <translation>Load measurement</translation>
    </message>
    <message>
        <source>geladene Messung einblenden</source>
        <translation>show loaded measurement</translation>
    </message>
</context>
<context>
    <name>TForm11</name>
    <message>
        <source>StavoKybernetikTest</source>
        <translation>Stavo cybernetics test</translation>
    </message>
    <message>
        <source>Teilmessungen
links</source>
        <translation>Trials
left</translation>
    </message>
    <message>
        <source>Teilmessungen
rechts</source>
        <translation>Trials
right</translation>
    </message>
    <message>
        <source>Geräteauswahl</source>
        <translation>Device selection</translation>
    </message>
    <message>
        <source>Einstellung Stavolin</source>
        <translation>Stavolin setting</translation>
    </message>
    <message>
        <source>Beide Riegel offen</source>
        <translation>Both latches open</translation>
    </message>
    <message>
        <source>Ein Riegel geschlossen</source>
        <translation>One latch closed</translation>
    </message>
    <message>
        <source>Beide Riegel geschlossen</source>
        <translation>Both latches closed</translation>
    </message>
    <message>
        <source>Messung</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Neu</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Zeit (sec):</source>
        <translation>Time (sec):</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Gesamtfortschritt:</source>
        <translation>Overall progress:</translation>
    </message>
    <message>
        <source>Stabilität rechts:</source>
        <translation>Stability right:</translation>
    </message>
    <message>
        <source>Stabilität links:</source>
        <translation>Stability left:</translation>
    </message>
    <message>
        <source>Stabilität gesamt:</source>
        <translation>Stability overall:</translation>
    </message>
    <message>
        <source>Stabilität</source>
        <translation>Stability</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Patient:</source>
        <translation>Patient:</translation>
    </message>
    <message>
        <source>Schmerzen nach NRS:</source>
        <translation>Pain (NRS):</translation>
    </message>
    <message>
        <source>Zielgrafik</source>
        <translation>Target graph</translation>
    </message>
    <message>
        <source>Zeitgrafik</source>
        <translation>Time graph</translation>
    </message>
    <message>
        <source>Nächste Messung: rechts</source>
        <translation>Next trial: right</translation>
    </message>
    <message>
        <source>(Wiederholung: nur %1 von %2 s aufgezeichnet)</source>
        <translation>(repeated: only %1 of %2 s recorded)</translation>
    </message>
    <message>
        <source>Solange der Test läuft, kann kein anderer Patient geladen werden: seine Stände werden nur unter „%1“ gespeichert. Der Test geht weiter, sobald Sie diese Meldung schließen. Steht ein anderer Patient auf der Plattform, beenden Sie den Test mit „Stop“ (seine bisherigen Stände werden nicht gespeichert) und laden Sie danach den Patienten.</source>
        <translation>While the test runs, no other patient can be loaded: its stances are saved only under &quot;%1&quot;. The test goes on as soon as you close this message. If another patient stands on the platform, end the test with &quot;Stop&quot; (its stances so far are not saved) and then load that patient.</translation>
    </message>
    <message>
        <source>Der Test ist noch nicht gespeichert; seine Stände werden nur unter „%1“ gespeichert, darum kann jetzt kein anderer Patient geladen werden. Speichern Sie den Test mit „Speichern“ oder verwerfen Sie ihn mit „Neu“ (die Frage „Messung speichern?“ mit „Nein“ beantworten); danach können Sie einen anderen Patienten laden.</source>
        <translation>The test is not saved yet; its stances are saved only under &quot;%1&quot;, so no other patient can be loaded now. Save the test with &quot;Save&quot; or discard it with &quot;New&quot; (answer &quot;Save measurement?&quot; with &quot;No&quot;); then you can load another patient.</translation>
    </message>
    <message>
        <source>Nächste Messung: links</source>
        <translation>Next trial: left</translation>
    </message>
    <message>
        <source>Einbeinstand rechts</source>
        <translation>One-leg stance right</translation>
    </message>
    <message>
        <source>Einbeinstand links</source>
        <translation>One-leg stance left</translation>
    </message>
    <message>
        <source>Teilmessung %1</source>
        <translation>Trial %1</translation>
    </message>
    <message>
        <source>Batterie</source>
        <translation>Battery</translation>
    </message>
    <message>
        <source>RFKanal</source>
        <translation>RF channel</translation>
    </message>
    <message>
        <source>Es wird gerade eine Messung durchgeführt.</source>
        <translation>A measurement is in progress.</translation>
    </message>
    <message>
        <source>Messung speichern?</source>
        <translation>Save measurement?</translation>
    </message>
    <message>
        <source>Die Messung konnte nicht gespeichert werden: keine Datenbank.</source>
        <translation>The measurement could not be saved: no database.</translation>
    </message>
    <message>
        <source>Die Messung konnte nicht gespeichert werden: %1</source>
        <translation>The measurement could not be saved: %1</translation>
    </message>
</context>
<context>
    <name>TDruckForm</name>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Patienten</source>
        <translation>Patients</translation>
    </message>
    <message>
        <source>Suche nach Name:</source>
        <translation>Search by name:</translation>
    </message>
    <message>
        <source>Suche nach Nr.:</source>
        <translation>Search by no.:</translation>
    </message>
    <message>
        <source>Messungen</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>Messungen zum Drucken auswählen</source>
        <translation>Select measurements to print</translation>
    </message>
    <message>
        <source>Alle Messungen drucken</source>
        <translation>Print all measurements</translation>
    </message>
    <message>
        <source>Seiten:</source>
        <translation>Pages:</translation>
    </message>
    <message>
        <source>Deckblatt</source>
        <translation>Cover sheet</translation>
    </message>
    <message>
        <source>Diagnosen, Medikation, Dokumentation</source>
        <translation>Diagnoses, medication, documentation</translation>
    </message>
    <message>
        <source>Messergebnisse</source>
        <translation>Measurement results</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Die Messung ist nicht mehr gespeichert.</source>
        <translation>The measurement is no longer stored.</translation>
    </message>
</context>
<context>
    <name>t6::TDruckForm</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Patient Nr.</source>
        <translation>Patient no.</translation>
    </message>
    <message>
        <source>Messungen</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>Nicht jede Messung konnte gedruckt werden:</source>
        <translation>Not every measurement could be printed:</translation>
    </message>
    <message>
        <source>Es wurde nichts gedruckt.</source>
        <translation>Nothing was printed.</translation>
    </message>
    <message>
        <source>Keine der gewählten Messungen konnte gedruckt werden:</source>
        <translation>None of the chosen measurements could be printed:</translation>
    </message>
</context>
<context>
    <name>MeasurementTickList</name>
    <message>
        <source>Messung</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>Datum</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Datum: %1 %2</source>
        <translation>Date: %1 %2</translation>
    </message>
</context>
<context>
    <name>BalanceForm11</name>
    <message>
        <source>VELTRIX Balance-Test - Sicher auf einem Bein</source>
        <translation>VELTRIX balance test - steady on one leg</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Zeit (sec):</source>
        <translation>Time (sec):</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Neu</source>
        <translation>New</translation>
    </message>
</context>
<context>
    <name>BalanceTest</name>
    <message>
        <source>Stabilität</source>
        <translation>Stability</translation>
    </message>
    <message>
        <source>Einbeinstand rechts</source>
        <translation>One-leg stance right</translation>
    </message>
    <message>
        <source>Einbeinstand links</source>
        <translation>One-leg stance left</translation>
    </message>
</context>
<context>
    <name>t6::balance::TForm1</name>
    <message>
        <source>Ohne diesen Ordner kann der Balance-Test nicht arbeiten; er wird deshalb beendet.</source>
        <translation>The balance test cannot work without this folder; it therefore ends.</translation>
    </message>
    <message>
        <source>Display-Auflösung wird nicht unterstützt</source>
        <translation>Display resolution is not supported</translation>
    </message>
</context>
<context>
    <name>t6::balance::TForm11</name>
    <message>
        <source>Es wird gerade eine Messung durchgeführt.</source>
        <translation>A measurement is in progress.</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Neu</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Xre</source>
        <translation>Xr</translation>
    </message>
    <message>
        <source>Yre</source>
        <translation>Yr</translation>
    </message>
    <message>
        <source>Xli</source>
        <translation>Xl</translation>
    </message>
    <message>
        <source>Yli</source>
        <translation>Yl</translation>
    </message>
</context>
<context>
    <name>TEntwicklung_Auswahl_Form</name>
    <message>
        <source>Messungen</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>Patient:</source>
        <translation>Patient:</translation>
    </message>
    <message>
        <source>Gerät:</source>
        <translation>Device:</translation>
    </message>
    <message>
        <source>Messverfahren:</source>
        <translation>Procedure:</translation>
    </message>
    <message>
        <source>Messungen für Entwicklungsgrafik auswählen</source>
        <translation>Choose measurements for the progress chart</translation>
    </message>
    <message>
        <source>Alle Messungen auswählen</source>
        <translation>Select all measurements</translation>
    </message>
    <message>
        <source>Auswählen</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>2D-Messung</source>
        <translation>2D measurement</translation>
    </message>
    <message>
        <source>DSVG</source>
        <translation>DSVG</translation>
    </message>
    <message>
        <source>StavoKybernetikTest</source>
        <translation>Stavo cybernetics test</translation>
    </message>
    <message>
        <source>2-fach-Messung</source>
        <translation>Two-sensor measurement</translation>
    </message>
    <message>
        <source>Zu viele Messungen ausgewählt (%1, max 20).</source>
        <translation>Too many measurements selected (%1, max 20).</translation>
    </message>
    <message>
        <source>Zu wenig Messungen ausgewählt (min 2).</source>
        <translation>Too few measurements selected (min 2).</translation>
    </message>
</context>
<context>
    <name>TEntwicklung_Form</name>
    <message>
        <source>Entwicklung</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>Messung wählen ...</source>
        <translation>Choose measurements ...</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>%1 Messungen mit insgesamt %2 Messdurchgängen ausgewählt</source>
        <translation>%1 measurements with %2 trials in all selected</translation>
    </message>
    <message>
        <source>Stabilität in %</source>
        <translation>Stability in %</translation>
    </message>
    <message>
        <source>Schmerzen nach NRS</source>
        <translation>Pain (NRS)</translation>
    </message>
    <message>
        <source>Koordinationsfaktor</source>
        <translation>Coordination factor</translation>
    </message>
    <message>
        <source>Stabilität</source>
        <translation>Stability</translation>
    </message>
    <message>
        <source>Einbeinstand links (Mittelwert)</source>
        <translation>One-leg stance left (mean)</translation>
    </message>
    <message>
        <source>Einbeinstand rechts (Mittelwert)</source>
        <translation>One-leg stance right (mean)</translation>
    </message>
    <message>
        <source>Schmerzen</source>
        <translation>Pain</translation>
    </message>
    <message>
        <source>VELTRIX StavoKybernetikTest - Entwicklungsgrafik</source>
        <translation>VELTRIX Stavo cybernetics test - progress chart</translation>
    </message>
</context>
<context>
    <name>TDM1</name>
    <message>
        <source>Bitte warten: Der Datenbankserver hat das Speichern der Änderung noch nicht bestätigt; Tremora 6 wartet auf seine Antwort.</source>
        <translation>Please wait: the database server has not yet confirmed that the change is saved; Tremora 6 waits for its answer.</translation>
    </message>
    <message>
        <source>Bitte warten: Der Datenbankserver hat das Speichern der Änderung noch nicht bestätigt. Tremora 6 wartet höchstens 1 Sekunde auf seine Antwort.</source>
        <translation>Please wait: the database server has not yet confirmed that the change is saved. Tremora 6 waits at most 1 second for its answer.</translation>
    </message>
    <message>
        <source>Bitte warten: Der Datenbankserver hat das Speichern der Änderung noch nicht bestätigt. Tremora 6 wartet höchstens %1 Sekunden auf seine Antwort.</source>
        <translation>Please wait: the database server has not yet confirmed that the change is saved. Tremora 6 waits at most %1 seconds for its answer.</translation>
    </message>
    <message>
        <source>Bitte warten: Die Verbindung zum Datenbankserver war unterbrochen. Tremora 6 verbindet sich wieder mit dem Server.</source>
        <translation>Please wait: the connection to the database server was interrupted. Tremora 6 is connecting to the server again.</translation>
    </message>
    <message>
        <source>Bitte warten: Die Verbindung zum Datenbankserver war unterbrochen, während gespeichert wurde. Tremora 6 wartet höchstens %1 Sekunden, bis der Server dieses Speichern abgeschlossen hat, und sieht dann nach, ob die Änderung gespeichert ist.</source>
        <translation>Please wait: the connection to the database server was interrupted while a change was being saved. Tremora 6 waits at most %1 seconds for the server to finish that save and then looks whether the change is stored.</translation>
    </message>
    <message>
        <source>Ohne diesen Ordner kann Tremora 6 keine Ausdrucke und Arbeitsdateien anlegen; das Programm wird deshalb beendet.</source>
        <translation>Without this folder Tremora 6 cannot create printouts and work files; the program therefore ends.</translation>
    </message>
    <message>
        <source>Die Verbindung zum Datenbankserver ist unterbrochen.</source>
        <translation>The connection to the database server is interrupted.</translation>
    </message>
    <message>
        <source>Die letzte Änderung wurde nicht gespeichert.</source>
        <translation>The last change was not saved.</translation>
    </message>
    <message>
        <source>Die Verbindung zum Datenbankserver war unterbrochen und ist wiederhergestellt.</source>
        <translation>The connection to the database server was interrupted and has been restored.</translation>
    </message>
    <message>
        <source>Die letzte Änderung wurde nicht gespeichert; wiederholen Sie sie bitte (eine aufgenommene Messung speichern Sie im Messfenster erneut).</source>
        <translation>The last change was not saved; please make it again (save a recorded measurement again in its measurement window).</translation>
    </message>
    <message>
        <source>Die nicht gespeicherte Messung bleibt in %1 aufbewahrt, bis sie gespeichert ist.</source>
        <translation>The measurement that was not saved stays kept in %1 until it is saved.</translation>
    </message>
    <message>
        <source>Wiederholen Sie bitte den letzten Schritt.</source>
        <translation>Please repeat the last step.</translation>
    </message>
    <message>
        <source>Tremora 6 wird beendet. Starten Sie das Programm wieder, sobald der Datenbankserver erreichbar ist.</source>
        <translation>Tremora 6 is closing. Start the program again once the database server can be reached.</translation>
    </message>
</context>
<context>
    <name>TForm12</name>
    <message>
        <source>Koordinations-Check</source>
        <translation>Coordination check</translation>
    </message>
    <message>
        <source>Koordinations-Check Ergebnis</source>
        <translation>Coordination check result</translation>
    </message>
    <message>
        <source>Sitzsystem seitlich</source>
        <translation>Seat system lateral</translation>
    </message>
    <message>
        <source>Sitzsystem Kreise</source>
        <translation>Seat system circles</translation>
    </message>
    <message>
        <source>Sitzsystem XY</source>
        <translation>Seat system XY</translation>
    </message>
    <message>
        <source>Stavolin XY</source>
        <translation>Stavolin XY</translation>
    </message>
    <message>
        <source>Punkte:</source>
        <translation>Points:</translation>
    </message>
    <message>
        <source>Gesamt:</source>
        <translation>Total:</translation>
    </message>
    <message>
        <source>Patient:</source>
        <translation>Patient:</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Neuer Koordinations-Check</source>
        <translation>New coordination check</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Nicht durchgeführt:</source>
        <translation>Not done:</translation>
    </message>
    <message>
        <source>Die Übung wurde nicht durchgeführt.</source>
        <translation>The exercise was not done.</translation>
    </message>
    <message>
        <source>Der Koordinations-Check konnte nicht gespeichert werden: keine Datenbank.</source>
        <translation>The coordination check could not be saved: no database.</translation>
    </message>
    <message>
        <source>Der Koordinations-Check konnte nicht gespeichert werden: %1</source>
        <translation>The coordination check could not be saved: %1</translation>
    </message>
</context>
<context>
    <name>TKoord_Auswahl_Form</name>
    <message>
        <source>Koordinations-Check</source>
        <translation>Coordination check</translation>
    </message>
    <message>
        <source>Koordinations-Check</source>
        <translation>Coordination check</translation>
    </message>
    <message>
        <source>Sitzsystem und Stavolin</source>
        <translation>Seat system and Stavolin</translation>
    </message>
    <message>
        <source>Sitzsystem</source>
        <translation>Seat system</translation>
    </message>
    <message>
        <source>Koordinations-Check starten</source>
        <translation>Start the coordination check</translation>
    </message>
</context>
<context>
    <name>TServerWait</name>
    <message>
        <source>Bitte warten</source>
        <translation>Please wait</translation>
    </message>
</context>
</TS>
