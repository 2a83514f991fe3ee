/* Demo data for a database made by create.sql: the active project "Demo"
   (ID_PROJECT 1) with folders two levels deep, accounts of every level,
   fifty incidents with their history and a saved query; a second active
   project and an inactive one. Everything goes through the procedures, as
   the program's own writes do. */

SET SQL DIALECT 3;
SET NAMES ISO8859_1;

SET TERM ^ ;

EXECUTE BLOCK AS
DECLARE VARIABLE DEMO INTEGER;
DECLARE VARIABLE WEB INTEGER;
DECLARE VARIABLE OLD INTEGER;
DECLARE VARIABLE ADMIN_ID INTEGER;
DECLARE VARIABLE JOHN INTEGER;
DECLARE VARIABLE MARIA INTEGER;
DECLARE VARIABLE GUEST INTEGER;
DECLARE VARIABLE FORMER INTEGER;
DECLARE VARIABLE F_CLIENT INTEGER;
DECLARE VARIABLE F_UI INTEGER;
DECLARE VARIABLE F_REPORTS INTEGER;
DECLARE VARIABLE F_SERVER INTEGER;
DECLARE VARIABLE F_DATABASE INTEGER;
DECLARE VARIABLE F_MAIL INTEGER;
DECLARE VARIABLE F_DOCS INTEGER;
DECLARE VARIABLE I INTEGER;
DECLARE VARIABLE FOLDER INTEGER;
DECLARE VARIABLE FROM_ID INTEGER;
DECLARE VARIABLE TO_ID INTEGER;
DECLARE VARIABLE NEW_ID INTEGER;
DECLARE VARIABLE RET INTEGER;
BEGIN
  EXECUTE PROCEDURE ADD_EDIT_PROJECT(-1, 'Demo',
    'Demo project: a small desktop application with a client, a server and its documentation.',
    1, '1.2.0') RETURNING_VALUES :DEMO;
  EXECUTE PROCEDURE ADD_EDIT_PROJECT(-1, 'Website', 'The public web site and its content.', 1,
    '2024.3') RETURNING_VALUES :WEB;
  EXECUTE PROCEDURE ADD_EDIT_PROJECT(-1, 'Legacy', 'The retired first version, kept for reference.',
    0, '0.9') RETURNING_VALUES :OLD;

  SELECT ID_USER FROM USERS WHERE ID_PROJECT = :DEMO AND NAME = 'admin' INTO :ADMIN_ID;
  EXECUTE PROCEDURE ADD_EDIT_USER(:ADMIN_ID, :DEMO, 'admin', 'vexil', 0, 'admin@example.com')
    RETURNING_VALUES :ADMIN_ID;
  EXECUTE PROCEDURE ADD_EDIT_USER(-1, :DEMO, 'john', 'john', 1, 'john@example.com')
    RETURNING_VALUES :JOHN;
  EXECUTE PROCEDURE ADD_EDIT_USER(-1, :DEMO, 'maria', 'maria', 1, 'maria@example.com')
    RETURNING_VALUES :MARIA;
  EXECUTE PROCEDURE ADD_EDIT_USER(-1, :DEMO, 'guest', 'guest', 2, 'guest@example.com')
    RETURNING_VALUES :GUEST;
  EXECUTE PROCEDURE ADD_EDIT_USER(-1, :DEMO, 'former', 'former', 3, 'former@example.com')
    RETURNING_VALUES :FORMER;
  EXECUTE PROCEDURE ADD_EDIT_USER(-1, :WEB, 'editor', 'editor', 1, 'editor@example.com')
    RETURNING_VALUES :NEW_ID;

  EXECUTE PROCEDURE ADD_EDIT_FOLDER(0, 0, :DEMO, 'Client');
  F_CLIENT = GEN_ID(GEN_FOLDERS, 0);
  EXECUTE PROCEDURE ADD_EDIT_FOLDER(0, :F_CLIENT, :DEMO, 'User interface');
  F_UI = GEN_ID(GEN_FOLDERS, 0);
  EXECUTE PROCEDURE ADD_EDIT_FOLDER(0, :F_CLIENT, :DEMO, 'Reports');
  F_REPORTS = GEN_ID(GEN_FOLDERS, 0);
  EXECUTE PROCEDURE ADD_EDIT_FOLDER(0, 0, :DEMO, 'Server');
  F_SERVER = GEN_ID(GEN_FOLDERS, 0);
  EXECUTE PROCEDURE ADD_EDIT_FOLDER(0, :F_SERVER, :DEMO, 'Database');
  F_DATABASE = GEN_ID(GEN_FOLDERS, 0);
  EXECUTE PROCEDURE ADD_EDIT_FOLDER(0, :F_SERVER, :DEMO, 'Mail');
  F_MAIL = GEN_ID(GEN_FOLDERS, 0);
  EXECUTE PROCEDURE ADD_EDIT_FOLDER(0, 0, :DEMO, 'Documentation');
  F_DOCS = GEN_ID(GEN_FOLDERS, 0);
  EXECUTE PROCEDURE ADD_EDIT_FOLDER(0, 0, :WEB, 'Pages');

  I = 1;
  WHILE (I <= 50) DO
  BEGIN
    FOLDER = DECODE(MOD(I, 8), 0, 0, 1, :F_CLIENT, 2, :F_UI, 3, :F_REPORTS, 4, :F_SERVER,
                    5, :F_DATABASE, 6, :F_MAIL, :F_DOCS);
    FROM_ID = DECODE(MOD(I, 3), 0, :ADMIN_ID, 1, :JOHN, :MARIA);
    TO_ID = DECODE(MOD(I, 4), 0, :JOHN, 1, :MARIA, 2, :ADMIN_ID, :JOHN);
    EXECUTE PROCEDURE ADD_EDIT_INCIDENT(-1, :FOLDER,
      DECODE(MOD(I, 5), 0, 'Crash when saving', 1, 'Wrong total in report',
             2, 'Button text cut off', 3, 'Mail not sent', 'Typo in help page') || ' #' || :I,
      'Steps to reproduce:' || ASCII_CHAR(13) || ASCII_CHAR(10) || '1. Open the program' ||
        ASCII_CHAR(13) || ASCII_CHAR(10) || '2. Look at item ' || :I,
      DECODE(MOD(I, 3), 0, '1.0.0', 1, '1.1.0', '1.2.0'), :FROM_ID, :TO_ID, :FROM_ID, :DEMO,
      MOD(I, 5) + 1, MOD(I, 5) + 1, MOD(I, 6) + 1, 1)
      RETURNING_VALUES :NEW_ID;
    /* Most incidents have been worked on: a second and third save */
    IF (MOD(I, 4) <> 0) THEN
      EXECUTE PROCEDURE ADD_EDIT_INCIDENT(:NEW_ID, :FOLDER,
        DECODE(MOD(I, 5), 0, 'Crash when saving', 1, 'Wrong total in report',
               2, 'Button text cut off', 3, 'Mail not sent', 'Typo in help page') || ' #' || :I,
        'Steps to reproduce:' || ASCII_CHAR(13) || ASCII_CHAR(10) || '1. Open the program' ||
          ASCII_CHAR(13) || ASCII_CHAR(10) || '2. Look at item ' || :I,
        DECODE(MOD(I, 3), 0, '1.0.0', 1, '1.1.0', '1.2.0'), :FROM_ID, :TO_ID, :TO_ID, :DEMO,
        MOD(I, 5) + 1, MOD(I, 5) + 1, MOD(I, 6) + 1, MOD(I, 14) + 1)
        RETURNING_VALUES :NEW_ID;
    IF (MOD(I, 7) = 0) THEN
      EXECUTE PROCEDURE ADD_EDIT_INCIDENT(:NEW_ID, :FOLDER,
        'Fixed: ' || DECODE(MOD(I, 5), 0, 'Crash when saving', 1, 'Wrong total in report',
               2, 'Button text cut off', 3, 'Mail not sent', 'Typo in help page') || ' #' || :I,
        'Fixed in the next build.', '1.2.0', :FROM_ID, :TO_ID, :ADMIN_ID, :DEMO,
        MOD(I, 5) + 1, MOD(I, 5) + 1, MOD(I, 6) + 1, 14)
        RETURNING_VALUES :NEW_ID;
    I = I + 1;
  END

  EXECUTE PROCEDURE ADD_EDIT_QUERY(0, 'Urgent and open', ' AND ID_PRIORITY <= 2 AND ID_STATUS <> 14',
    :ADMIN_ID) RETURNING_VALUES :RET;
  EXECUTE PROCEDURE ADD_EDIT_QUERY(0, 'Assigned to john', ' AND TO_USER = ' || :JOHN, :ADMIN_ID)
    RETURNING_VALUES :RET;
END^

SET TERM ; ^

COMMIT;
