// The layering check's fixture: a record header.
