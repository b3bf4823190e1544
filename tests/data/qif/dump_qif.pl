#!/usr/bin/perl
# Prints what Finance::QIF reads from a QIF file: one line per record
# ("header|field=value|..." in field-name order, then "split=..." per
# split), then one "WARN ..." line per warning it gave.
use strict;
use warnings;
use Finance::QIF;

binmode(STDOUT, ':raw');
my @warnings;
$SIG{__WARN__} = sub { my $m = shift; $m =~ s/ in file .*//s; push @warnings, $m; };
my $qif = Finance::QIF->new(file => $ARGV[0], autodetect => 1);
while (my $r = $qif->next) {
    my @fields = map { "$_=$r->{$_}" } grep { $_ ne 'header' && $_ ne 'splits' } sort keys %$r;
    my $line = join('|', $r->{header} // '', @fields);
    for my $s (@{ $r->{splits} // [] }) {
        $line .= '|split=' . join(',', map { "$_=" . ($s->{$_} // '') } sort keys %$s);
    }
    print "$line\n";
}
print "WARN $_\n" for @warnings;
