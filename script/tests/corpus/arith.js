var a = 7;
var b = 3;
print(a + b, " ", a - b, " ", a * b, " ", (a * b - a) % 5, " ", -a + b * 2);
var t = 0;
for (var i = 0; i < 100; i++) { t = t + i * i - (i % 7); }
print(" ", t);
var n = 1;
while (n < 1000) { n = n * 3 + 1; }
print(" ", n, " ", (n & 255) | 4, " ", n ^ 1023, " ", n >> 2, " ", n << 3);
