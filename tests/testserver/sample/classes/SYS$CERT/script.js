// The script of the class SYS$CERT: members of its record class (none).
