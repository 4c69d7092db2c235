// The attribute layout of a certificate: the fields its editor shows, in order.
["NAME", "EDAT"]
