<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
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
        <translation>StavoCyberneticsTest</translation>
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
        <source>Koordinations-Ckeck</source>
        <translation>Coordination check</translation>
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
    <name>UpdateCheck</name>
    <message>
        <source>Updateinformationen können nicht geladen werden. Bitte überprüfen Sie die Internetverbindung.</source>
        <translation>The update information cannot be loaded. Please check the internet connection.</translation>
    </message>
    <message>
        <source>Die Anwendung ist bereits auf dem neuesten Stand.</source>
        <translation>The application is already up to date.</translation>
    </message>
</context>
</TS>