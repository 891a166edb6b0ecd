#!/usr/bin/perl
# Upper-cases the tag and attribute names of the pages named on the command line, as
# tessarine2-cli's tag case job does with TagCase=Upper and the default LvElem=1: the plain
# script a user would write for the same work, the benchmark's anchor for that job.
#
#   find SITE -type f \( -iname '*.htm' -o -iname '*.html' \) -print0 | xargs -0 bench/tagcase.pl
#
# A "<" starts a tag only before a letter or "/"; attribute values (in double, single or no
# quotes) keep their letters, and a ">" ends a tag even inside quotes; the content of script,
# style, title and textarea elements and of CDATA sections is passed over; comments are text,
# so tags written inside them are converted. The page's trailing line breaks are cut off and
# one break of the kind its text uses is written back; a page in which no letter changes is
# not written at all. Pages are bytes (Latin-1): only ASCII letters change.
use strict;
use warnings;

my $space = qr/[ \t\n\r\f]/;
my $text_element = qr/^(?:script|style|title|textarea)$/i;

# The page's text with its tags converted.
sub convert {
    my ($page) = @_;
    my $out = '';
    pos($page) = 0;
    OUTSIDE: while (1) {
        if ($page =~ /\G([^<]+)/gc) {
            $out .= $1;
        } elsif ($page =~ /\G(<!\[CDATA\[)/gc) {
            if ($page =~ /\G(.*?\]\]>)/gcs) {
                $out .= "<![CDATA[$1";
            } else {
                return $out . substr($page, pos($page) - 9);
            }
        } elsif ($page =~ /\G<(?=[A-Za-z\/])/gc) {
            # A tag: its name, then the rest of it up to its ">".
            TAG: while (1) {
                $page =~ /\G([A-Za-z\/]*)/gc;
                my $name = $1;
                $out .= '<' . uc $name;
                # A text element's name ends at a space, "/" or ">", or at the page's end.
                my ($letters, $slash) = $name =~ /^([A-Za-z]+)(\/?)/;
                my $element = '';
                if (defined $letters && $letters =~ $text_element
                    && ($slash ne '' || substr($page, pos($page), 1) =~ /^(?:$space|>)?\z/)) {
                    $element = $letters;
                }
                while (1) {
                    if ($page =~ /\G([A-Za-z]+)/gc) {
                        $out .= uc $1;
                    } elsif ($page =~ /\G([^A-Za-z<>="']+)/gc) {
                        $out .= $1;
                    } elsif ($page =~ /\G<(?=[A-Za-z\/])/gc) {
                        next TAG;   # a tag starts inside this one, which is left as it stands
                    } elsif ($page =~ /\G(<)/gc) {
                        $out .= $1;
                    } elsif ($page =~ /\G(=$space*)/gc) {
                        $out .= $1;
                        if ($page =~ /\G(["'])/gc) {
                            quoted($page, $1, $out);
                        } elsif ($page =~ /\G([^>][^> \t\n\r\f]*)/gc) {
                            $out .= $1;
                            if ($page =~ /\G($space)/gc) {
                                $out .= $1;
                            } elsif ($page !~ /\G(?=>)/gc) {
                                return $out;
                            }
                        } elsif ($page !~ /\G(?=>)/gc) {
                            return $out;
                        }
                    } elsif ($page =~ /\G(["'])/gc) {
                        quoted($page, $1, $out);
                    } elsif ($page =~ /\G>/gc) {
                        $out .= '>';
                        last;
                    } else {
                        return $out;   # the page ends inside the tag
                    }
                }
                # Behind the ">": a text element's content is kept up to its end tag.
                if ($element ne '') {
                    if ($page =~ /\G(.*?)(?=<\/$element$space|<\/$element[\/>])/gcsi) {
                        $out .= $1;
                    } else {
                        return $out . substr($page, pos($page));
                    }
                }
                next OUTSIDE;
            }
        } elsif ($page =~ /\G(<)/gc) {
            $out .= $1;
        } else {
            return $out;
        }
    }
}

# A quoted value behind its opening quote: copied up to its closing quote, which leads back
# inside the tag, or up to a ">", which ends the tag and is left to be read.
sub quoted {
    my ($quote, $out) = ($_[1], \$_[2]);
    $_[0] =~ /\G([^$quote>]*)/gc;
    $$out .= $quote . $1;
    $$out .= $quote if $_[0] =~ /\G$quote/gc;
}

# The line break of a text: the one kind all its breaks are of (CR, LF or LF CR), CR LF when
# they are CR LF, of more than one kind, or when there are none.
sub break_of {
    my ($text) = @_;
    my %kinds = map { $_ => 1 } $text =~ /\r\n|\n\r|\r|\n/g;
    my @kinds = keys %kinds;
    return @kinds == 1 ? $kinds[0] : @kinds ? "\r\n" : undef;
}

for my $path (@ARGV) {
    open(my $in, '<:raw', $path) or do { warn "$path: $!\n"; next };
    local $/;
    my $page = <$in>;
    close $in;
    $page =~ s/([\r\n]*)\z//;
    my $trailing = $1;
    next if length $page < 2;
    my $new = convert($page);
    # The last character is never looked at: it can only be the end of what it belongs to.
    substr($new, -1) = substr($page, -1);
    next if $new eq $page;
    my $break = break_of($new) // break_of($trailing) // "\r\n";
    open(my $out, '>:raw', $path) or do { warn "$path: $!\n"; next };
    print $out $new, $break;
    close $out or warn "$path: $!\n";
}
